#pragma once
// "按命令": the monitor's data by command. One row per element of the tag map (name, Modbus and
// map address, value, type, the time it last changed; a fresh change highlighted), the bytes no
// command claims apart below them ("未映射"), a filter by port, node and command, and how the
// selected command's registers are read. It follows the newest datagram it is given.

#include "editor/TagMap.h"
#include "editor/TagWatch.h"

#include "model/ConfigSnapshot.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableView;

namespace tk880 {

class TagTableModel;

class TagView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "按命令";
    enum Column { Name, Modbus, Address, Value, Type, Changed, ColumnCount };

    // `tagFile`: the side file the decode choices are kept in; empty keeps them for this run only.
    TagView(const ConfigSnapshot& config, TagSettings settings, std::string tagFile,
            QWidget* parent = nullptr);

    // One datagram's data.
    void showData(const AreaData& area, const std::string& time);

    const TagMap& map() const { return map_; }
    const TagWatch& watch() const { return watch_; }
    QTableView* table() const { return table_; }
    // The text of a cell as the table shows it.
    QString cellText(int row, int column) const;
    QComboBox* portFilter() const { return port_; }
    QComboBox* nodeFilter() const { return node_; }
    QComboBox* commandFilter() const { return command_; }
    QComboBox* formChoice() const { return form_; }
    QComboBox* wideChoice() const { return wide_; }
    QComboBox* orderChoice() const { return order_; }
    QPushButton* trendButton() const { return trend_; }
    const TagSettings& settings() const { return settings_; }

    // The mapped elements the filter shows, for the CSV.
    std::vector<size_t> shownElements() const;
    // The rows of the table the filter shows.
    bool rowShown(int row) const;

Q_SIGNALS:
    // The tag map was rebuilt (a decode choice changed): recordings by command must restart.
    void mapRebuilt();
    // "加入趋势": the mapped elements of the selected rows.
    void trendRequested(const std::vector<size_t>& elements);
    // The side file could not be written: the choices hold for this run only.
    void sideFileFailed(const std::string& path);

private:
    void rebuild();
    void fillFilters();
    void applyFilter();
    void selectionChanged();
    void decodeChosen();
    TagFilter filter() const;

    ConfigSnapshot config_;
    TagSettings settings_;
    std::string tagFile_;
    TagMap map_;
    TagWatch watch_;
    std::optional<std::vector<uint8_t>> lastInput_;
    std::vector<uint8_t> lastOutput_;
    std::string lastTime_;
    bool filling_ = false;
    TagTableModel* model_;
    QTableView* table_;
    QComboBox* port_;
    QComboBox* node_;
    QComboBox* command_;
    QComboBox* form_;
    QComboBox* wide_;
    QComboBox* order_;
    QPushButton* trend_;
};

}  // namespace tk880
