#pragma once
// The question when the main window closes with unsaved changes: save, discard or stay.

#include "GuiPrompter.h"

#include <QDialog>

class QPushButton;

namespace tk880 {

// The save question on closing.
class CDSave : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "保存配置";
    static constexpr const char* kText = "配置已改变，继续前是否保存到磁盘?";

    explicit CDSave(QWidget* parent = nullptr);

    SaveAnswer answer() const { return answer_; }
    QPushButton* yesButton() const { return yes_; }
    QPushButton* noButton() const { return no_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    SaveAnswer answer_ = SaveAnswer::Cancel;
    QPushButton* yes_ = nullptr;
    QPushButton* no_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tk880
