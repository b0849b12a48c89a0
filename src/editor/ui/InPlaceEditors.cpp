#include "InPlaceEditors.h"

#include "ConfigTreeView.h"
#include "FormView.h"
#include "GridControl.h"

#include "editor/ConfigEditor.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tk880 {

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent)
{
    // A drop-down with an edit field; only list entries are ever stored.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setAccessibleName(QStringLiteral("ChoiceBox"));
}

void ChoiceBox::hidePopup()
{
    QComboBox::hidePopup();
    Q_EMIT closedUp();
}

void ChoiceBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Its own list taking the keyboard is not leaving the box; closing the list is (closedUp).
    if (event->reason() != Qt::PopupFocusReason && !(view() && view()->isVisible()))
        Q_EMIT focusLost();
}

EditBox::EditBox(QWidget* parent) : QLineEdit(parent)
{
    setAccessibleName(QStringLiteral("EditBox"));
}

void EditBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT focusLost();
}

void EditBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT cancelled();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

InPlaceEditors::InPlaceEditors(FormView& view, Prompter& prompter)
    : QObject(&view), view_(view), cells_(std::make_unique<CellEditor>(view.editor(), prompter))
{
    choice_ = new ChoiceBox(&view);
    edit_ = new EditBox(&view);
    choice_->hide();
    edit_->hide();
    cells_->setEditorsChanged([this] { sync(); });
    cells_->setRefused(
        [this](const std::string& message) { Q_EMIT refused(QString::fromStdString(message)); });

    connect(view.propertyGrid(), &GridControl::gridClicked, this, &InPlaceEditors::onGridClicked);
    connect(choice_, qOverload<int>(&QComboBox::activated), this, &InPlaceEditors::onChoiceActivated);
    connect(choice_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!syncing_)
            cells_->setChoiceIndex(index);
    });
    connect(choice_, &ChoiceBox::closedUp, this, &InPlaceEditors::onChoiceClosedUp);
    connect(choice_, &ChoiceBox::focusLost, this, [this] {
        if (!syncing_)
            cells_->choiceFocusLost();
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_)
            cells_->setEditText(text.toStdString());
    });
    connect(edit_, &QLineEdit::returnPressed, this, &InPlaceEditors::onEditFinished);
    connect(edit_, &EditBox::cancelled, this, [this] {
        if (syncing_ || !cells_->editBoxVisible())
            return;
        cells_->cancelEdit();
        view_.propertyGrid()->setFocus(Qt::OtherFocusReason);
    });
    connect(view.propertyGrid(), &GridControl::editRequested, this,
            [this](int row, const QString& typed) { openAt(row, 1, true, typed); });
    connect(edit_, &EditBox::focusLost, this, [this] {
        if (!syncing_)
            cells_->editFocusLost();
    });
}

InPlaceEditors::~InPlaceEditors()
{
    cells_->setEditorsChanged({});
    cells_->setRefused({});
}

QRect InPlaceEditors::editorGeometry(int row, int column) const
{
    const GridControl* grid = view_.propertyGrid();
    const QRect g = grid->geometry();
    const LayoutRect r =
        editorRect(LayoutRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                   grid->colPos(column), grid->rowPos(row), grid->colWidth(column), grid->rowHeightAt(row));
    return QRect(r.left, r.top, r.width(), r.height());
}

void InPlaceEditors::onGridClicked()
{
    const GridControl* grid = view_.propertyGrid();
    openAt(grid->selectedRow(), grid->selectedCol(), false, QString());
}

void InPlaceEditors::openAt(int row, int column, bool fromKeyboard, const QString& typed)
{
    GridControl* grid = view_.propertyGrid();
    grid->setSelectedCell(row, column);
    const CellEditorKind kind = cells_->click(row, column);
    if (kind == CellEditorKind::None)
        return;
    fromKeyboard_ = fromKeyboard;
    const QRect rect = editorGeometry(row, column);
    // Assistive technology names the editor after the row it edits.
    const QString caption = grid->textMatrix(row, 0);
    const Qt::FocusReason reason = fromKeyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason;
    if (kind == CellEditorKind::Choice) {
        choice_->setAccessibleName(caption);
        choice_->setGeometry(rect);
        choice_->raise();
        choice_->setFocus(reason);
        choice_->showPopup();
        return;
    }
    edit_->setAccessibleName(caption);
    edit_->setGeometry(rect);
    edit_->raise();
    edit_->setFocus(reason);
    if (typed.isEmpty()) {
        edit_->selectAll();
    } else {
        // Typing over a cell starts its edit box with what was typed, as a spreadsheet does.
        edit_->setText(typed);
        edit_->end(false);
    }
}

void InPlaceEditors::returnFocus()
{
    // A list closed from the mouse hands the focus to the tree; one opened from the keyboard gives
    // it back to the grid, where the user was.
    if (fromKeyboard_)
        view_.propertyGrid()->setFocus(Qt::OtherFocusReason);
    else
        view_.treeView()->setFocus(Qt::OtherFocusReason);
}

void InPlaceEditors::onChoiceActivated(int index)
{
    if (syncing_)
        return;
    cells_->choiceSelected(index);
    view_.propertyGrid()->setFocus(Qt::OtherFocusReason);
}

void InPlaceEditors::onChoiceClosedUp()
{
    if (syncing_ || !cells_->choiceBoxVisible())
        return;
    // The list closes before the combo box reports a pick: wait for it, so a pick commits as the
    // selection commit. Without one (Escape, a click elsewhere) the box goes and nothing is
    // stored; the focus returns where the edit started from.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!cells_->choiceBoxVisible())
                return;
            returnFocus();
            cells_->choiceFocusLost();
        },
        Qt::QueuedConnection);
}

void InPlaceEditors::onEditFinished()
{
    if (syncing_ || !cells_->editBoxVisible())
        return;
    cells_->editFocusLost();
    view_.propertyGrid()->setFocus(Qt::OtherFocusReason);
}

void InPlaceEditors::sync()
{
    // Showing, hiding and refilling the widgets must not feed back into the commits.
    syncing_ = true;
    if (cells_->choiceBoxVisible()) {
        choice_->clear();
        for (const std::string& text : cells_->choices())
            choice_->addItem(QString::fromStdString(text));
        choice_->setCurrentIndex(cells_->choiceIndex());
        choice_->show();
    } else {
        if (choice_->currentIndex() != cells_->choiceIndex() && cells_->choiceIndex() < choice_->count())
            choice_->setCurrentIndex(cells_->choiceIndex());
        choice_->hidePopup();
        choice_->hide();
    }
    if (cells_->editBoxVisible()) {
        if (!edit_->isVisible())
            edit_->setText(QString::fromStdString(cells_->editText()));
        edit_->show();
    } else {
        edit_->hide();
    }
    syncing_ = false;
    Q_EMIT editorsChanged();
}

}  // namespace tk880
