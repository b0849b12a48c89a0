#include "TagView.h"

#include "editor/ItemNames.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace tk880 {

namespace {

constexpr const char* kHeaders[] = {"名称", "Modbus地址", "映射地址", "值", "类型", "变化时间"};
const QColor kFresh(255, 236, 140);
const QColor kUnmapped(235, 235, 235);

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

TagView::TagView(const ConfigSnapshot& config, TagSettings settings, std::string tagFile, QWidget* parent)
    : QWidget(parent), config_(config), settings_(std::move(settings)), tagFile_(std::move(tagFile))
{
    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("tags"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    for (int c = 0; c < ColumnCount; ++c)
        table_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kHeaders[c])));
    table_->setColumnWidth(Name, 300);
    table_->horizontalHeader()->setStretchLastSection(true);

    port_ = new QComboBox(this);
    node_ = new QComboBox(this);
    command_ = new QComboBox(this);
    form_ = new QComboBox(this);
    wide_ = new QComboBox(this);
    order_ = new QComboBox(this);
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
    for (QComboBox* box : {form_, wide_, order_})
        connect(box, &QComboBox::activated, this, &TagView::decodeChosen);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &TagView::selectionChanged);
    connect(trend_, &QPushButton::clicked, this, [this] {
        std::vector<size_t> chosen;
        std::set<int> rows;
        for (const QTableWidgetItem* item : table_->selectedItems())
            rows.insert(item->row());
        for (int r : rows)
            if (!watch_.rows()[static_cast<size_t>(r)].unmapped && rowShown(r))
                chosen.push_back(watch_.rows()[static_cast<size_t>(r)].element);
        if (!chosen.empty())
            Q_EMIT trendRequested(chosen);
    });
    rebuild();
    fillFilters();
    selectionChanged();
}

void TagView::rebuild()
{
    map_.build(config_, settings_);
    watch_.reset(map_);
    highlighted_.clear();
    table_->setRowCount(0);
    for (size_t r = 0; r < watch_.rows().size(); ++r)
        addRow(r);
    if (lastInput_) {
        // The newest datagram again, read the new way.
        const std::vector<uint8_t> input = *lastInput_;
        const std::vector<uint8_t> output = lastOutput_;
        showData({input.data(), input.size(), output.data(), output.size()}, lastTime_);
    }
    applyFilter();
}

void TagView::addRow(size_t row)
{
    const int r = static_cast<int>(row);
    table_->insertRow(r);
    const TagRow& t = watch_.rows()[row];
    const QString texts[ColumnCount] = {qs(watch_.name(row)),
                                        qs(watch_.modbusAddress(row)),
                                        qs(watch_.mapAddress(row)),
                                        QString(),
                                        t.unmapped ? QStringLiteral("byte")
                                                   : qs(map_.typeName(map_.elements()[t.element])),
                                        QString()};
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        if (t.unmapped)
            item->setBackground(kUnmapped);
        table_->setItem(r, c, item);
    }
}

void TagView::paintRow(size_t row)
{
    const TagRow& t = watch_.rows()[row];
    const int r = static_cast<int>(row);
    table_->item(r, Value)->setText(qs(t.value));
    table_->item(r, Changed)->setText(qs(t.changedAt));
}

void TagView::showData(const AreaData& area, const std::string& time)
{
    lastInput_.emplace(area.input, area.input + area.inputSize);
    lastOutput_.assign(area.output, area.output + area.outputSize);
    lastTime_ = time;
    const size_t before = watch_.rows().size();
    const std::vector<size_t> changed = watch_.update(area, time);
    if (watch_.rows().size() != before) {
        const TagFilter f = filter();
        for (size_t r = before; r < watch_.rows().size(); ++r) {
            addRow(r);
            table_->setRowHidden(static_cast<int>(r), !watch_.matches(r, f));
        }
    }
    for (size_t r : highlighted_) {
        const QColor back = watch_.rows()[r].unmapped ? kUnmapped : QColor();
        for (int c = 0; c < ColumnCount; ++c)
            table_->item(static_cast<int>(r), c)->setBackground(back.isValid() ? QBrush(back) : QBrush());
    }
    for (size_t r : changed) {
        paintRow(r);
        // The first datagram fills every row: only later changes are news.
        if (watch_.updates() > 1)
            for (int c = 0; c < ColumnCount; ++c)
                table_->item(static_cast<int>(r), c)->setBackground(kFresh);
    }
    highlighted_ = watch_.updates() > 1 ? changed : std::vector<size_t>{};
}

TagFilter TagView::filter() const
{
    TagFilter f;
    f.port = port_->currentData().isValid() ? port_->currentData().toInt() : -1;
    f.node = node_->currentData().isValid() ? node_->currentData().toInt() : -1;
    f.command = command_->currentData().isValid() ? command_->currentData().toInt() : -1;
    return f;
}

void TagView::fillFilters()
{
    filling_ = true;
    const TagFilter f = filter();
    const QString all = QStringLiteral("全部");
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
        const int node = node_->currentData().isValid() ? node_->currentData().toInt() : -1;
        for (const Tag& t : map_.tags())
            if (t.port == f.port && !t.status && (node < 0 || t.node == node))
                command_->addItem(qs(commandLabel(p.commands[static_cast<size_t>(t.number - 1)], t.number)),
                                  t.number);
        const int commandIndex = command_->findData(f.command);
        command_->setCurrentIndex(commandIndex < 0 ? 0 : commandIndex);
    }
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
    const int row = table_->currentRow();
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
    wide_->setEnabled(e->kind != TagKind::Byte);
    order_->setEnabled(e->kind != TagKind::Byte);
}

void TagView::decodeChosen()
{
    const int row = table_->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= watch_.rows().size() ||
        watch_.rows()[static_cast<size_t>(row)].unmapped)
        return;
    const Tag& tag = map_.tags()[map_.elements()[watch_.rows()[static_cast<size_t>(row)].element].tag];
    const int port = tag.port;
    const int number = tag.number;
    CommandDecode d;
    d.form = static_cast<WordForm>(form_->currentIndex());
    d.wide = static_cast<WideType>(wide_->currentIndex());
    d.order = static_cast<WordOrder>(order_->currentIndex());
    settings_.set(port, number, d);
    if (!tagFile_.empty())
        settings_.save(tagFile_);
    rebuild();
    // Back on the same command's first row.
    for (size_t r = 0; r < watch_.rows().size(); ++r) {
        if (watch_.rows()[r].unmapped)
            continue;
        const Tag& t = map_.tags()[map_.elements()[watch_.rows()[r].element].tag];
        if (!t.status && t.port == port && t.number == number) {
            table_->setCurrentCell(static_cast<int>(r), 0);
            break;
        }
    }
    Q_EMIT mapRebuilt();
}

}  // namespace tk880
