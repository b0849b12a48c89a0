/*
 * Puts questions to the user in modal Qt dialogs, or answers them from queues when scripted. Each
 * public question first records its text, then either takes a queued answer or builds a dialog on
 * parent_ and turns its outcome into a plain value. Scripted questions that find their queue empty
 * are counted and get the refusing answer. Queues are shared between related questions, so a
 * script must queue its answers in the order the questions come.
 */
#include "GuiPrompter.h"

#include "CDSave.h"
#include "CDlgSelectDevice.h"

#include "model/ProjectFile.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tk880 {

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    // None leaves the switch and gets no icon. Without a default label, compilers can warn when a
    // new PromptIcon value is not handled.
    case PromptIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString title(const std::string& caption)
{
    return caption.empty() ? QString::fromUtf8(kAppTitle) : QString::fromStdString(caption);
}

QString projectFilter()
{
    return QString::fromUtf8(kProjectFilter);
}

}  // namespace

// Takes the oldest answer off the queue. An empty result means that no answer was queued, which is
// counted only in scripted mode; the caller chooses the fallback.
template <typename T> std::optional<T> GuiPrompter::next(std::deque<T>& queue)
{
    if (queue.empty()) {
        if (scripted_)
            ++unanswered_;
        return std::nullopt;
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

void GuiPrompter::record(std::string kind, const std::string& text, const std::string& caption,
                         bool defaultNo)
{
    if (scripted_)
        shown_.push_back({std::move(kind), text, caption, defaultNo});
}

// Serves all four file dialogs from the one paths_ queue. A missing answer and a queued empty path
// both come back as nothing, but only the missing one raises unanswered_.
std::optional<QString> GuiPrompter::scriptedPath()
{
    const QString path = next(paths_).value_or(QString());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void GuiPrompter::inform(const std::string& text, const std::string& caption, PromptIcon icon)
{
    record("inform", text, caption);
    // A message needs no answer, so it takes nothing from the queues and never counts as
    // unanswered.
    if (scripted_)
        return;
    QMessageBox box(boxIcon(icon), title(caption), QString::fromStdString(text), QMessageBox::Ok, parent_);
    // Setting the text here keeps the button Chinese even when Qt's own translation is not
    // installed.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool GuiPrompter::askYesNo(const std::string& text, const std::string& caption, PromptIcon icon)
{
    // The ask and confirm variants differ only in the default button: Enter means Yes here and No
    // in confirmYesNo().
    return yesNo(text, caption, icon, false);
}

bool GuiPrompter::confirmYesNo(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return yesNo(text, caption, icon, true);
}

bool GuiPrompter::askOkCancel(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return okCancel(text, caption, icon, false);
}

bool GuiPrompter::confirmOkCancel(const std::string& text, const std::string& caption, PromptIcon icon)
{
    return okCancel(text, caption, icon, true);
}

// Only a click on Yes gives true. Escape or closing the box counts as No, since Qt takes the
// single No button as the escape button.
bool GuiPrompter::yesNo(const std::string& text, const std::string& caption, PromptIcon icon, bool defaultNo)
{
    record("yesno", text, caption, defaultNo);
    if (scripted_)
        return next(yesNo_).value_or(false);
    QMessageBox box(boxIcon(icon), title(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool GuiPrompter::okCancel(const std::string& text, const std::string& caption, PromptIcon icon,
                           bool defaultNo)
{
    record("okcancel", text, caption, defaultNo);
    // OK/Cancel questions draw from the same queue as Yes/No. With true and false queued,
    // askYesNo() followed by askOkCancel() returns true, then false.
    if (scripted_)
        return next(yesNo_).value_or(false);
    QMessageBox box(boxIcon(icon), title(caption), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(defaultNo ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

SaveAnswer GuiPrompter::askSaveChanges()
{
    record("save", CDSave::kText, CDSave::kCaption);
    // Cancel is the fallback, so a script that forgot this question neither saves nor discards
    // anything.
    if (scripted_)
        return next(save_).value_or(SaveAnswer::Cancel);
    CDSave dialog(parent_);
    // The result of exec() is not used; the dialog keeps which of the three answers was given.
    dialog.exec();
    return dialog.answer();
}

std::optional<DeviceChoice> GuiPrompter::askModel()
{
    record("model", CDlgSelectDevice::kLabel, CDlgSelectDevice::kCaption);
    // The queue holds optionals, so next() returns an optional within an optional. The outer one
    // is empty when nothing was queued, the inner one when Cancel was queued; value_or() turns
    // both into nothing, and only the first is counted.
    if (scripted_)
        return next(models_).value_or(std::nullopt);
    CDlgSelectDevice dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<GuiPrompter::UploadLink> GuiPrompter::askUploadLink()
{
    static constexpr const char* kText =
        "从哪里上载配置？\n以太网：先在网络中搜索网关；串口：通过串口从串口配置的网关上载。";
    static constexpr const char* kCaption = "上载配置";
    record("uploadlink", kText, kCaption);
    if (scripted_)
        return next(uploadLinks_).value_or(std::nullopt);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption), QString::fromUtf8(kText),
                    QMessageBox::NoButton, parent_);
    // Both choices have the accept role, so the role cannot tell them apart. The button pointers
    // are kept and compared with clickedButton() instead.
    QPushButton* network = box.addButton(QStringLiteral("以太网(&E)"), QMessageBox::AcceptRole);
    QPushButton* serial = box.addButton(QStringLiteral("串口(&S)"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(network);
    box.exec();
    if (box.clickedButton() == network)
        return UploadLink::Network;
    if (box.clickedButton() == serial)
        return UploadLink::Serial;
    // Reached for Cancel and also when the box is closed, as the only button with the reject role
    // serves as the escape button.
    return std::nullopt;
}

std::optional<QString> GuiPrompter::askOpenPath()
{
    record("open", {}, {});
    if (scripted_)
        return scriptedPath();
    QFileDialog dialog(parent_, QStringLiteral("打开"), QString(), projectFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The list is tested as well because front() on an empty one is undefined.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> GuiPrompter::askSavePath(const QString& suggested)
{
    // The suggested name is recorded as the text, so a script can check what was proposed.
    record("saveas", suggested.toStdString(), {});
    if (scripted_)
        return scriptedPath();
    QFileDialog dialog(parent_, QStringLiteral("另存为"), suggested, projectFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added only to a name without a suffix: "plant" becomes "plant.chg", while "plant.bak" stays.
    dialog.setDefaultSuffix(QStringLiteral("chg"));
    // The option is a negative one: false keeps the question before an existing file is replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> GuiPrompter::askSaveFile(const QString& filter, const QString& suffix)
{
    // With no message to show, the filter is recorded as the text; it tells which kind of file was
    // asked for.
    record("savefile", filter.toStdString(), {});
    if (scripted_)
        return scriptedPath();
    QFileDialog dialog(parent_, QStringLiteral("另存为"), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> GuiPrompter::askOpenFile(const QString& filter)
{
    record("openfile", filter.toStdString(), {});
    if (scripted_)
        return scriptedPath();
    QFileDialog dialog(parent_, QStringLiteral("打开"), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the name of an existing file is accepted, so the caller need not handle a newly typed
    // one.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace tk880
