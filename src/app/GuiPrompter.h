#pragma once
// The program's questions and messages as modal boxes. For widget tests every question can be
// answered from a script instead ("next answer"); in scripted mode nothing ever opens a box, and
// every text shown is recorded. Outside scripted mode nothing is recorded, so a long run keeps no
// record.

#include "model/ModelState.h"
#include "model/Prompter.h"

#include <QString>

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tk880 {

enum class SaveAnswer { Yes, No, Cancel };

class GuiPrompter : public Prompter {
public:
    struct Shown {
        std::string kind;  // "inform", "yesno", "okcancel", "save", "model", "open", "saveas",
                           // "savefile", "uploadlink"
        std::string text;
        std::string caption;
        bool defaultNo = false;  // the question's default button is No / Cancel
    };

    // Parent window of the boxes.
    void setParent(QWidget* parent) { parent_ = parent; }
    QWidget* parent() const { return parent_; }

    void inform(const std::string& text, const std::string& caption = {},
                PromptIcon icon = PromptIcon::None) override;
    bool askYesNo(const std::string& text, const std::string& caption = {},
                  PromptIcon icon = PromptIcon::Question) override;
    bool askOkCancel(const std::string& text, const std::string& caption = {},
                     PromptIcon icon = PromptIcon::Question) override;
    bool confirmYesNo(const std::string& text, const std::string& caption = {},
                      PromptIcon icon = PromptIcon::Question) override;
    bool confirmOkCancel(const std::string& text, const std::string& caption = {},
                         PromptIcon icon = PromptIcon::Question) override;

    // The close prompt "保存配置".
    SaveAnswer askSaveChanges();
    // The model selection dialog; nothing for Cancel.
    std::optional<DeviceChoice> askModel();
    // Where 上载配置 reads a configuration from while the mode is an Ethernet model: the network
    // (a search first) or a serial line; nothing for Cancel.
    enum class UploadLink { Network, Serial };
    std::optional<UploadLink> askUploadLink();
    // File dialogs for project files; nothing when cancelled.
    std::optional<QString> askOpenPath();
    std::optional<QString> askSavePath(const QString& suggested);
    // A save-file dialog for other files: one filter entry, the suffix added to a bare name, and
    // a question before an existing file is replaced; nothing when cancelled.
    std::optional<QString> askSaveFile(const QString& filter, const QString& suffix);
    // An open-file dialog for other files, with the filter's entries; nothing when cancelled.
    std::optional<QString> askOpenFile(const QString& filter);

    // --- Scripted answers.
    // From now on no box opens: each question takes the next scripted answer of its kind, and a
    // question without one gets the cautious answer (No, Cancel, nothing) and is counted.
    void setScripted(bool scripted) { scripted_ = scripted; }
    void setNextAnswer(bool yes) { yesNo_.push_back(yes); }
    void setNextAnswer(SaveAnswer answer) { save_.push_back(answer); }
    void setNextModel(std::optional<DeviceChoice> model) { models_.push_back(model); }
    void setNextUploadLink(std::optional<UploadLink> link) { uploadLinks_.push_back(link); }
    // An empty path answers as a cancelled file dialog.
    void setNextPath(const QString& path) { paths_.push_back(path); }
    // The texts shown while scripted.
    const std::vector<Shown>& shown() const { return shown_; }
    void clearShown() { shown_.clear(); }
    int unanswered() const { return unanswered_; }

private:
    template <typename T> std::optional<T> next(std::deque<T>& queue);
    void record(std::string kind, const std::string& text, const std::string& caption,
                bool defaultNo = false);
    bool yesNo(const std::string& text, const std::string& caption, PromptIcon icon, bool defaultNo);
    bool okCancel(const std::string& text, const std::string& caption, PromptIcon icon, bool defaultNo);
    std::optional<QString> scriptedPath();

    QWidget* parent_ = nullptr;
    bool scripted_ = false;
    std::deque<bool> yesNo_;
    std::deque<SaveAnswer> save_;
    std::deque<std::optional<DeviceChoice>> models_;
    std::deque<std::optional<UploadLink>> uploadLinks_;
    std::deque<QString> paths_;
    std::vector<Shown> shown_;
    int unanswered_ = 0;
};

// The title of message boxes that name none of their own.
inline constexpr const char* kAppTitle = "TK-880";

}  // namespace tk880
