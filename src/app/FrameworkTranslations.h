#pragma once
// The framework's own texts (standard buttons, file dialogs, the context menus of edit boxes) in
// Simplified Chinese like the rest of the program, from Qt's translation files. The program's own
// texts are set as they are and never pass through a translator, so they cannot change.

#include <QString>

class QCoreApplication;

namespace tk880 {

// The translation file loaded (Qt's base module in Simplified Chinese).
inline constexpr const char* kFrameworkTranslation = "qtbase_zh_CN.qm";

// Installs the framework's Chinese texts from `directory` (Qt's own translation folder when
// empty). When the file is not there nothing changes and false is returned.
bool installFrameworkTranslations(QCoreApplication& application, const QString& directory = {});

}  // namespace tk880
