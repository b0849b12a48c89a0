#pragma once
// Conversion between the program's UTF-8 texts and the GBK (code page 936) bytes of files and
// frames, and the one way texts from outside are echoed in messages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tk880 {

// GBK bytes to UTF-8: every code of Windows code page 936 (0x80 as "€" included), so that a
// text read and written again keeps its bytes. A byte sequence that is not GBK becomes "?", one
// per offending byte.
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 to GBK; nullopt when the text is not valid UTF-8 or holds a character GBK cannot hold.
// Only one- and two-byte codes are written.
std::optional<std::string> utf8ToGbk(std::string_view utf8);

// UTF-16LE (as the Unicode-tagged texts of project files carry it) to UTF-8, keeping only what
// GBK can hold: every other character, and every unpaired surrogate, becomes "?".
std::string utf16leToUtf8ForGbk(std::string_view utf16le);

// A text as a message may show it: control characters (C0, DEL, C1) and bytes that are not
// UTF-8 escaped ("\n", "\x1B", "\u0085"), and cut after `maxChars` characters with "…".
std::string shownText(std::string_view text, size_t maxChars = 60);

}  // namespace tk880
