/*
 * Shows a datagram's bytes as a table of decoded tags, with filters and a choice of how registers
 * are read. rebuild() makes map_ from the configuration and settings_, resets watch_ on it and
 * then the model, which keeps no values and reads the watch whenever the view asks. showData()
 * feeds a datagram to the watch and tells the model which rows to repaint. Filtering only hides
 * table rows, so row numbers stay the same in watch, model and table. A new decode choice goes
 * into settings_ and causes a rebuild, which shows the last datagram again.
 */
#include "TagView.h"

#include "editor/ItemNames.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <set>

namespace tk880 {

// The rows of the watch as a table: a datagram changes the data of a few rows, announced as one
// range per column band instead of cell by cell.
class TagTableModel : public QAbstractTableModel {
public:
    explicit TagTableModel(const TagWatch& watch, QObject* parent)
        : QAbstractTableModel(parent), watch_(watch)
    {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : TagView::ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The watch was reset: every row anew.
    void resetRows()
    {
        beginResetModel();
        rows_ = static_cast<int>(watch_.rows().size());
        endResetModel();
    }
    // Rows the watch has added.
    void addRows()
    {
        const int now = static_cast<int>(watch_.rows().size());
        if (now <= rows_)
            return;
        beginInsertRows({}, rows_, now - 1);
        rows_ = now;
        endInsertRows();
    }
    // Rows whose value or highlight changed, as sorted row numbers.
    void changed(const std::vector<size_t>& rows)
    {
        // Joins neighbouring rows into runs: 3, 4, 5, 9 gives one signal for 3 to 5 and one for 9.
        size_t i = 0;
        while (i < rows.size()) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            Q_EMIT dataChanged(index(static_cast<int>(rows[i]), 0),
                               index(static_cast<int>(rows[j]), TagView::ColumnCount - 1));
            i = j + 1;
        }
    }

private:
    const TagWatch& watch_;
    // The row count the view has been told of. It trails watch_.rows() until addRows() announces
    // the difference, as Qt wants the count to change between the begin and end calls.
    int rows_ = 0;
};

namespace {

// Indexed by column, so the order must follow TagView::Column.
constexpr const char* kHeaders[] = {"名称", "Modbus地址", "映射地址", "值", "类型", "变化时间"};
const QColor kFresh(255, 236, 140);
const QColor kUnmapped(235, 235, 235);

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

QVariant TagTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < TagView::ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    return {};
}

QVariant TagTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const auto row = static_cast<size_t>(index.row());
    const TagRow& r = watch_.rows()[row];
    if (role == Qt::BackgroundRole) {
        // A change since the datagram before is news; the first datagram fills every row.
        if (watch_.fresh(row) && watch_.updates() > 1)
            return kFresh;
        return r.unmapped ? QVariant(kUnmapped) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case TagView::Name: return qs(watch_.name(row));
    case TagView::Modbus: return qs(watch_.modbusAddress(row));
    case TagView::Address: return qs(watch_.mapAddress(row));
    case TagView::Value: return qs(r.value);
    // An unmapped row has no element to look up, so its type is a fixed text.
    case TagView::Type:
        return r.unmapped ? QStringLiteral("byte")
                          : qs(watch_.map().typeName(watch_.map().elements()[r.element]));
    case TagView::Changed: return qs(r.changedAt);
    default: return {};
    }
}

TagView::TagView(const ConfigSnapshot& config, TagSettings settings, std::string tagFile, QWidget* parent)
    : QWidget(parent), config_(config), settings_(std::move(settings)), tagFile_(std::move(tagFile))
{
    model_ = new TagTableModel(watch_, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setObjectName(QStringLiteral("tags"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setColumnWidth(Name, 300);
    table_->horizontalHeader()->setStretchLastSection(true);

    port_ = new QComboBox(this);
    node_ = new QComboBox(this);
    command_ = new QComboBox(this);
    form_ = new QComboBox(this);
    wide_ = new QComboBox(this);
    order_ = new QComboBox(this);
    // The item order of these three boxes must match WordForm, WideType and WordOrder:
    // selectionChanged() and decodeChosen() cast between index and enumerator.
    for (const char* t : {"无符号", "有符号", "十六进制"})
        form_->addItem(QString::fromUtf8(t));
    for (const char* t : {"16位", "int32", "uint32", "float"})
        wide_->addItem(QString::fromUtf8(t));
    for (const char* t : {"高字在前", "低字在前"})
        order_->addItem(QString::fromUtf8(t));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("端口"), this));
    filters->addWidget(port_);
    filters->addWidget(new QLabel(QStringLiteral("节点"), this));
    filters->addWidget(node_);
    filters->addWidget(new QLabel(QStringLiteral("命令"), this));
    filters->addWidget(command_, 1);
    auto* decode = new QHBoxLayout;
    decode->addWidget(new QLabel(QStringLiteral("选中命令的寄存器"), this));
    decode->addWidget(form_);
    decode->addWidget(wide_);
    decode->addWidget(order_);
    decode->addStretch(1);
    trend_ = new QPushButton(QStringLiteral("加入趋势"), this);
    decode->addWidget(trend_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(decode);

    // A port or node change alters the lists that depend on it, so the boxes are refilled;
    // filling_ keeps the signals raised by that refilling from starting another.
    connect(port_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            fillFilters();
    });
    connect(node_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            fillFilters();
    });
    connect(command_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            applyFilter();
    });
    // activated comes only from the user's choice, so selectionChanged() can set these boxes
    // without causing a rebuild.
    for (QComboBox* box : {form_, wide_, order_})
        connect(box, &QComboBox::activated, this, &TagView::decodeChosen);
    // Connected after setModel(), which gives the table a new selection model.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TagView::selectionChanged);
    connect(trend_, &QPushButton::clicked, this, [this] {
        std::vector<size_t> chosen;
        // The set puts the rows in table order, whatever order they were selected in. Rows hidden
        // by the filter may stay selected, so they are left out here with the unmapped ones.
        std::set<int> rows;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows())
            rows.insert(index.row());
        for (int r : rows)
            if (!watch_.rows()[static_cast<size_t>(r)].unmapped && rowShown(r))
                chosen.push_back(watch_.rows()[static_cast<size_t>(r)].element);
        if (!chosen.empty())
            Q_EMIT trendRequested(chosen);
    });
    // rebuild() comes first because fillFilters() takes its lists from map_; the last call
    // disables the decode boxes while no row is current.
    rebuild();
    fillFilters();
    selectionChanged();
}

void TagView::rebuild()
{
    // The order matters: the watch is reset from the new map, and the model then counts the
    // watch's new rows.
    map_.build(config_, settings_);
    watch_.reset(map_);
    model_->resetRows();
    if (lastInput_) {
        // The newest datagram again, read the new way.
        const std::vector<uint8_t> input = *lastInput_;
        const std::vector<uint8_t> output = lastOutput_;
        showData({input.data(), input.size(), output.data(), output.size()}, lastTime_);
    }
    // The new map may put other elements on the same row numbers, so every row is shown or hidden
    // afresh.
    applyFilter();
}

void TagView::showData(const AreaData& area, const std::string& time)
{
    lastInput_.emplace(area.input, area.input + area.inputSize);
    lastOutput_.assign(area.output, area.output + area.outputSize);
    lastTime_ = time;
    // Both counts must be read before update() can change them.
    const size_t before = watch_.rows().size();
    const uint64_t previous = watch_.updates();
    // The rows fresh until now lose their highlight, the changed ones get it.
    std::vector<size_t> repaint;
    // Before any datagram the count is 0 and no row needs repainting. Walking upwards keeps
    // repaint sorted for the merge below.
    for (size_t r = 0; r < before; ++r)
        if (watch_.rows()[r].changedIn == previous && previous != 0)
            repaint.push_back(r);
    const std::vector<size_t> changed = watch_.update(area, time);
    // New rows must be announced before the table can hide them by number; the older rows keep
    // their state.
    if (watch_.rows().size() != before) {
        model_->addRows();
        const TagFilter f = filter();
        for (size_t r = before; r < watch_.rows().size(); ++r)
            table_->setRowHidden(static_cast<int>(r), !watch_.matches(r, f));
    }
    // Highlights lost and gained become one sorted list without duplicates: 2, 5 and 2, 3 give 2,
    // 3, 5, which the model sends as 2 to 3 and 5.
    std::vector<size_t> all;
    all.reserve(repaint.size() + changed.size());
    std::merge(repaint.begin(), repaint.end(), changed.begin(), changed.end(), std::back_inserter(all));
    all.erase(std::unique(all.begin(), all.end()), all.end());
    model_->changed(all);
}

QString TagView::cellText(int row, int column) const
{
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

TagFilter TagView::filter() const
{
    // The first item of each box carries no data, so it reads as -1, no restriction; an empty box
    // does the same.
    TagFilter f;
    f.port = port_->currentData().isValid() ? port_->currentData().toInt() : -1;
    f.node = node_->currentData().isValid() ? node_->currentData().toInt() : -1;
    f.command = command_->currentData().isValid() ? command_->currentData().toInt() : -1;
    return f;
}

void TagView::fillFilters()
{
    filling_ = true;
    // The choices are read before the boxes are cleared, so they can be restored. Changing to a
    // port without the chosen node falls back to 全部 there, while the command stays if its number
    // exists on the new port.
    const TagFilter f = filter();
    const QString all = QStringLiteral("全部");
    // Filled once, as nothing clears this box; a rebuild leaves it as it is.
    if (port_->count() == 0) {
        port_->addItem(all);
        std::set<int> ports;
        for (const Tag& t : map_.tags())
            ports.insert(t.port);
        for (int p : ports)
            port_->addItem(qs(portName(config_.model, p)), p);
    }
    // Nodes of the chosen port, commands of the chosen port and node.
    node_->clear();
    node_->addItem(all);
    command_->clear();
    command_->addItem(all);
    if (f.port >= 0) {
        const CONFIG& p = config_.store().ports[static_cast<size_t>(f.port)];
        std::set<int> nodes;
        for (const Tag& t : map_.tags())
            if (t.port == f.port)
                nodes.insert(t.node);
        for (int n : nodes)
            node_->addItem(qs(nodeName(p, n)), n);
        const int nodeIndex = node_->findData(f.node);
        node_->setCurrentIndex(nodeIndex < 0 ? 0 : nodeIndex);
        // Read again, because the node asked for may have been dropped just above.
        const int node = node_->currentData().isValid() ? node_->currentData().toInt() : -1;
        // Status tags are no commands. Command numbers start at 1, hence the minus one for the
        // index.
        for (const Tag& t : map_.tags())
            if (t.port == f.port && !t.status && (node < 0 || t.node == node))
                command_->addItem(qs(commandLabel(p.commands[static_cast<size_t>(t.number - 1)], t.number)),
                                  t.number);
        const int commandIndex = command_->findData(f.command);
        command_->setCurrentIndex(commandIndex < 0 ? 0 : commandIndex);
    }
    // One filter pass now stands in for the box signals held back above.
    filling_ = false;
    applyFilter();
}

void TagView::applyFilter()
{
    const TagFilter f = filter();
    for (size_t r = 0; r < watch_.rows().size(); ++r)
        table_->setRowHidden(static_cast<int>(r), !watch_.matches(r, f));
}

bool TagView::rowShown(int row) const
{
    return !table_->isRowHidden(row);
}

std::vector<size_t> TagView::shownElements() const
{
    std::vector<size_t> out;
    for (size_t r = 0; r < watch_.rows().size(); ++r)
        if (!watch_.rows()[r].unmapped && rowShown(static_cast<int>(r)))
            out.push_back(watch_.rows()[r].element);
    return out;
}

void TagView::selectionChanged()
{
    // The decode choices apply to the command of the current row, when it has registers.
    const int row = table_->currentIndex().row();
    const TagRow* t = row >= 0 && static_cast<size_t>(row) < watch_.rows().size()
                          ? &watch_.rows()[static_cast<size_t>(row)]
                          : nullptr;
    const TagElement* e = t && !t->unmapped ? &map_.elements()[t->element] : nullptr;
    const bool words =
        e && (e->kind == TagKind::Word || e->kind == TagKind::Wide || e->kind == TagKind::Byte);
    for (QComboBox* box : {form_, wide_, order_})
        box->setEnabled(words);
    if (!words)
        return;
    const Tag& tag = map_.tags()[e->tag];
    form_->setCurrentIndex(static_cast<int>(tag.decode.form));
    wide_->setCurrentIndex(static_cast<int>(tag.decode.wide));
    order_->setCurrentIndex(static_cast<int>(tag.decode.order));
    // A single byte has no wide type or word order to choose, only its form.
    wide_->setEnabled(e->kind != TagKind::Byte);
    order_->setEnabled(e->kind != TagKind::Byte);
}

void TagView::decodeChosen()
{
    const int row = table_->currentIndex().row();
    if (row < 0 || static_cast<size_t>(row) >= watch_.rows().size() ||
        watch_.rows()[static_cast<size_t>(row)].unmapped)
        return;
    const Tag& tag = map_.tags()[map_.elements()[watch_.rows()[static_cast<size_t>(row)].element].tag];
    // Copied, because tag refers into map_, which rebuild() fills anew.
    const int port = tag.port;
    const int number = tag.number;
    CommandDecode d;
    d.form = static_cast<WordForm>(form_->currentIndex());
    d.wide = static_cast<WideType>(wide_->currentIndex());
    d.order = static_cast<WordOrder>(order_->currentIndex());
    settings_.set(port, number, d);
    if (!tagFile_.empty() && !settings_.save(tagFile_))
        Q_EMIT sideFileFailed(tagFile_);
    rebuild();
    // Back on the same command's first row.
    for (size_t r = 0; r < watch_.rows().size(); ++r) {
        if (watch_.rows()[r].unmapped)
            continue;
        const Tag& t = map_.tags()[map_.elements()[watch_.rows()[r].element].tag];
        if (!t.status && t.port == port && t.number == number) {
            // The reset cleared the current row; setting it again also runs selectionChanged(),
            // which reloads the boxes from the new map.
            table_->setCurrentIndex(model_->index(static_cast<int>(r), 0));
            break;
        }
    }
    Q_EMIT mapRebuilt();
}

}  // namespace tk880
