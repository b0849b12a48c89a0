/*
 * Fills a list from kPickerEntries and turns a double-click or OK into a new command. Both end in
 * activated, which passes the row number on as the picker position, so the rows must keep the
 * order of kPickerEntries. The target node is read once, in the constructor, and stays the same
 * for every command added.
 */
#include "CDIns.h"

#include "editor/EditCommands.h"
#include "editor/FunctionPicker.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk880 {

CDIns::CDIns(EditCommands* commands, QWidget* parent)
    : QDialog(parent), commands_(commands), node_(commands ? commands->selectedItem() : kNoItem)
{
    setWindowTitle(QString::fromUtf8(kPickerCaption.data(), static_cast<int>(kPickerCaption.size())));
    list_ = new QListWidget(this);
    list_->setAccessibleName(windowTitle());
    for (const PickerEntry& entry : kPickerEntries)
        list_->addItem(QString::fromUtf8(entry.text.data(), static_cast<int>(entry.text.size())));
    list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDIns::activated);
    // Moving the highlight drops the mark. After a double-click on row 3, OK adds nothing more;
    // after moving to row 4 and back to 3, OK adds row 3 again.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { justAdded_ = -1; });

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton()->setText(QStringLiteral("确定"));
    cancelButton()->setText(QStringLiteral("取消"));
    okButton()->setDefault(true);
    connect(okButton(), &QPushButton::clicked, this, &CDIns::okClicked);
    connect(cancelButton(), &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons_);
    resize(240, 340);
}

QPushButton* CDIns::okButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

QPushButton* CDIns::cancelButton() const
{
    return buttons_->button(QDialogButtonBox::Cancel);
}

void CDIns::activated(QListWidgetItem* item)
{
    const int position = list_->row(item);
    const std::string_view code = pickerFunctionCode(position);
    // An entry with an empty code adds nothing, emits nothing and leaves justAdded_ as it was.
    if (code.empty())
        return;
    if (commands_)
        commands_->addCommandFromPicker(position, node_);
    justAdded_ = position;
    Q_EMIT functionCodeChosen(QString::fromLatin1(code.data(), static_cast<int>(code.size())));
}

void CDIns::okClicked()
{
    // The entry a double-click has just added is not added a second time by closing.
    QListWidgetItem* current = list_->currentItem();
    if (current && list_->row(current) != justAdded_)
        activated(current);
    // The dialog closes even if the highlighted entry added nothing.
    accept();
}

}  // namespace tk880
