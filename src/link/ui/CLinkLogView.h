#pragma once
// "通信日志": the frames of the current or last link session, read from the frame log by a
// timer that appends only the rows it has not shown yet, so a running session never waits on
// the window and the window never waits on the session.

#include "link/FrameLog.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QSortFilterProxyModel;

namespace tk880::link {

// The rows of one session, in the order they were recorded.
class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Time, Dir, PeerColumn, Summary, VerdictColumn, ColumnCount };

    explicit FrameTableModel(QObject* parent = nullptr);

    void setSession(std::shared_ptr<SessionLog> session);
    const std::shared_ptr<SessionLog>& session() const { return session_; }
    // Appends the frames recorded since the last call; returns how many came.
    size_t refresh();
    const FrameEntry& entry(int row) const { return rows_[static_cast<size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<SessionLog> session_;
    std::vector<FrameEntry> rows_;
};

class CLinkLogView : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "通信日志";
    static constexpr int kRefreshMs = 100;

    // Filter choices, in the order of the chooser.
    enum Filter { All, FailuresOnly, OkOnly };

    explicit CLinkLogView(FrameLog& log, QWidget* parent = nullptr);

    QTableView* table() const { return table_; }
    QComboBox* sessionChooser() const { return sessions_; }
    QComboBox* filterChooser() const { return filter_; }
    QLabel* countersText() const { return counters_; }
    FrameTableModel* model() const { return model_; }
    // Rows the filter lets through.
    int visibleRows() const;

    // One poll of the log: new sessions into the chooser, new frames into the list.
    void refresh();
    // The selected rows as lines of text (what Ctrl+C copies).
    QString selectedText() const;
    void copySelection() const;
    // Writes the shown session to `path`: a capture when it ends in .pcapng, text otherwise.
    // Returns an empty string or the reason it failed.
    QString saveTo(const QString& path) const;

private:
    void chooseSession(int index);
    void save();

    FrameLog& log_;
    FrameTableModel* model_;
    QSortFilterProxyModel* proxy_;
    QTableView* table_;
    QComboBox* sessions_;
    QComboBox* filter_;
    QLabel* counters_;
    QPushButton* save_;
    QTimer* timer_;
    std::vector<uint64_t> sessionIds_;
    bool followLatest_ = true;
};

// The "通信日志" button of a link dialog: hidden until `attachFrameLog` gives it a log, then it
// opens the window as a child of `owner`, so the owner's modality leaves the window usable.
QPushButton* makeFrameLogButton(QWidget* owner);
void attachFrameLog(QPushButton* button, QWidget* owner, FrameLog& log);

}  // namespace tk880::link
