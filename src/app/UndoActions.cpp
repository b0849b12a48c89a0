/*
 * Connects the undo and redo actions to the editor and derives their texts and enabled flags from
 * its history. Nothing is cached here, so the texts and the context have to be refreshed after the
 * history changes.
 */
#include "UndoActions.h"

#include "CommandRules.h"
#include "CommandTable.h"

#include "editor/ConfigEditor.h"

#include <QAction>
#include <QKeySequence>

namespace tk880 {

namespace {

QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString stepActionText(std::string_view tableText, std::string_view stepName)
{
    const size_t tab = tableText.find('\t');
    // Without a tab, `tab` is npos and this takes the whole text; the shortcut part is then
    // skipped below.
    QString text = fromUtf8(tableText.substr(0, tab));
    if (!stepName.empty())
        text += QLatin1Char(' ') + fromUtf8(stepName);
    if (tab != std::string_view::npos)
        text += fromUtf8(tableText.substr(tab));
    return text;
}

void connectUndoActions(QAction* undo, QAction* redo, ConfigEditor& editor)
{
    // `setShortcuts` replaces the whole list, so Ctrl+Y has to be named again beside the second
    // key.
    redo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    // The action is the context object, so the connection ends with it; the editor is held by
    // reference and must outlive both actions.
    QObject::connect(undo, &QAction::triggered, undo, [&editor] { editor.undo(); });
    QObject::connect(redo, &QAction::triggered, redo, [&editor] { editor.redo(); });
}

void undoContext(CommandContext& context, const ConfigEditor& editor, bool editorOpen)
{
    context.canUndo = !editorOpen && editor.history().canUndo();
    context.canRedo = !editorOpen && editor.history().canRedo();
}

void updateUndoTexts(QAction* undo, QAction* redo, const ConfigEditor& editor)
{
    // The text starts from the command table each time, so step names do not pile up. Both
    // commands must be in the table, as the result is dereferenced unchecked.
    undo->setText(stepActionText(findCommand(cmd::EditUndo)->text, editor.history().undoName()));
    redo->setText(stepActionText(findCommand(cmd::EditRedo)->text, editor.history().redoName()));
}

}  // namespace tk880
