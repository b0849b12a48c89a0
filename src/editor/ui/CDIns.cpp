#include "CDIns.h"

#include "editor/EditCommands.h"
#include "editor/FunctionPicker.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace tk880 {

CDIns::CDIns(EditCommands* commands, QWidget* parent) : QDialog(parent), commands_(commands)
{
    setWindowTitle(QString::fromUtf8(kPickerCaption.data(), static_cast<int>(kPickerCaption.size())));
    list_ = new QListWidget(this);
    list_->setAccessibleName(windowTitle());
    for (const PickerEntry& entry : kPickerEntries)
        list_->addItem(QString::fromUtf8(entry.text.data(), static_cast<int>(entry.text.size())));
    list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDIns::activated);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    resize(220, 300);
}

void CDIns::activated(QListWidgetItem* item)
{
    const int position = list_->row(item);
    const std::string_view code = pickerFunctionCode(position);
    if (code.empty())
        return;
    if (commands_)
        commands_->addCommandFromPicker(position);
    Q_EMIT functionCodeChosen(QString::fromLatin1(code.data(), static_cast<int>(code.size())));
}

}  // namespace tk880
