#pragma once
// The two in-place editors of the form view's property grid: the drop-down `ChoiceBox` and the
// one-line `EditBox`. A click on a value cell opens the one the cell editing logic names, exactly
// over the cell; leaving it commits through that logic. The widgets hold no value of their own.

#include "editor/CellEditor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>

#include <memory>

namespace tk880 {

class FormView;
class Prompter;

class ChoiceBox : public QComboBox {
    Q_OBJECT

public:
    explicit ChoiceBox(QWidget* parent = nullptr);
    void hidePopup() override;

Q_SIGNALS:
    // The list was closed, by a pick, Escape or a click elsewhere.
    void closedUp();
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class EditBox : public QLineEdit {
    Q_OBJECT

public:
    explicit EditBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void focusLost();
    // Escape: leave the box without storing.
    void cancelled();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class InPlaceEditors : public QObject {
    Q_OBJECT

public:
    // Lives as a child of the view; questions and messages of the commits go to `prompter`.
    InPlaceEditors(FormView& view, Prompter& prompter);
    ~InPlaceEditors() override;

    ChoiceBox* choiceBox() const { return choice_; }
    EditBox* editBox() const { return edit_; }
    CellEditor& cells() { return *cells_; }

    // Where the editor of the cell goes, in the view's coordinates.
    QRect editorGeometry(int row, int column) const;

Q_SIGNALS:
    // A typed value was refused: the row and the rule it broke, for the status bar.
    void refused(const QString& message);
    // An editor opened or closed (commands wait for it to close).
    void editorsChanged();

private:
    void onGridClicked();
    // Opens the editor of (row, column) as a click does; from the keyboard, `typed` (when not
    // empty) starts the edit box with it and the focus comes back to the grid afterwards.
    void openAt(int row, int column, bool fromKeyboard, const QString& typed);
    void returnFocus();
    void onChoiceActivated(int index);
    void onChoiceClosedUp();
    void onEditFinished();
    void sync();

    FormView& view_;
    std::unique_ptr<CellEditor> cells_;
    ChoiceBox* choice_ = nullptr;
    EditBox* edit_ = nullptr;
    bool syncing_ = false;
    bool fromKeyboard_ = false;
};

}  // namespace tk880
