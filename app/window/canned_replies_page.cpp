/*
 * Builds the canned-replies page on first need and edits a private copy of the list, which reaches
 * the caller only through replies() and saveRequested. The table model is made in the constructor
 * and reads rows straight from m_replies, so the list can be filled before any widget exists.
 * Every edit changes m_replies, sets m_modified and calls refill, which resets the model and
 * reselects a row. Texts and states set before build() are kept in members and replayed at the end
 * of build(), so the widgets show what was said earlier.
 */
#include "app/window/canned_replies_page.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace liaison {

namespace {

// Each control gets the object name passed in, so it can be looked up by that name.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// The page's list as the table sees it; rows are read on demand, so a list
// of 50,000 replies shows at once.
class ReplyTableModel : public QAbstractTableModel {
public:
    // The model keeps a reference, not a copy: it sees the page's own vector, which lives as long
    // as the page that parents the model. A change to the vector shows in the view only after
    // reset().
    ReplyTableModel(const std::vector<CannedReply>& replies, QObject* parent)
        : QAbstractTableModel(parent)
        , m_replies(replies)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: no index has child rows.
        return parent.isValid() ? 0 : static_cast<int>(m_replies.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // The row stays in range only while the view's row count matches the vector, which is why
        // every change in size is followed by reset().
        const CannedReply& r = m_replies[static_cast<std::size_t>(index.row())];
        // Column 0 is the code, column 1 the Chinese and column 2 the English; columnCount allows
        // no other column.
        const std::string& text = index.column() == 0 ? r.code : index.column() == 1 ? r.chinese : r.english;
        return QString::fromStdString(text);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        // section is 0 to 2 here, because columnCount reports three columns.
        static const char* const captions[] = {"代码", "中文", "英文"};
        return QString::fromUtf8(captions[section]);
    }
    // Begin and end with nothing in between: views drop their cached rows and selection and reread
    // the whole vector.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const std::vector<CannedReply>& m_replies;
};

} // namespace

// Only the model is made here; the widgets wait for build().
CannedRepliesPage::CannedRepliesPage(QWidget* parent)
    : QWidget(parent)
{
    m_model = new ReplyTableModel(m_replies, this);
}

void CannedRepliesPage::setVisible(bool visible)
{
    // Built before the show goes through, so the page never appears empty.
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void CannedRepliesPage::build()
{
    // m_table doubles as the built flag.
    if (m_table)
        return;
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("cannedReplyTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_table->setColumnWidth(0, 110);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Picking a row copies that reply into the three fields.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CannedRepliesPage::showSelected);

    m_code = field("cannedCodeBox", this);
    m_code->setMaxLength(32);
    m_chinese = field("cannedChineseBox", this);
    m_english = field("cannedEnglishBox", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("代码："), this), 0, 0);
    fields->addWidget(m_code, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("中文："), this), 1, 0);
    fields->addWidget(m_chinese, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("英文："), this), 2, 0);
    fields->addWidget(m_english, 2, 1);
    m_translate = button(QStringLiteral("翻译"), "cannedTranslateButton", this);
    m_translate->setToolTip(QStringLiteral("用翻译服务填写英文，请核对后再保存"));
    fields->addWidget(m_translate, 2, 2);

    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(QStringLiteral("添加"), "cannedAddButton", this);
    QPushButton* change = button(QStringLiteral("修改"), "cannedChangeButton", this);
    QPushButton* remove = button(QStringLiteral("删除"), "cannedDeleteButton", this);
    QPushButton* up = button(QStringLiteral("上移"), "cannedUpButton", this);
    QPushButton* down = button(QStringLiteral("下移"), "cannedDownButton", this);
    QPushButton* save = button(QStringLiteral("保存"), "cannedSaveButton", this);
    for (QPushButton* b : {add, change, remove, up, down})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(save);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("cannedNoticeLabel"));
    m_notice->setWordWrap(true);
    QPalette palette = m_notice->palette();
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    m_notice->setPalette(palette);

    m_glossary = new QPlainTextEdit(this);
    m_glossary->setObjectName(QStringLiteral("glossaryEditor"));
    m_glossary->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A tab is twelve spaces wide, so the tab-separated columns of the glossary roughly line up.
    m_glossary->setTabStopDistance(m_glossary->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 12);
    // The placeholder sets out the line format: a bare term is kept as written, a Tab separates
    // the Chinese from the English, further columns hold other languages as code=text, and a line
    // starting with # is a comment.
    m_glossary->setPlaceholderText(QStringLiteral(
        "每行一个术语。\n品牌、型号原样保留：iPhone 15\n固定译法，中文与英文之间用 Tab："
        "\n小米手环8<Tab>Mi Band 8\n其他语言的译法接在英文后，每种一列：\n小米手环8<Tab>Mi Band 8<Tab>es=Pulsera Mi 8"
        "\n# 开头的行是注释"));
    m_glossary->setToolTip(QStringLiteral("术语在翻译时原样保留，或按固定译法翻译（双向）；"
                                          "某种语言没有译法时用英文译法，也没有英文时原样保留"));
    m_glossarySave = button(QStringLiteral("保存术语表"), "glossarySaveButton", this);
    m_glossaryNotice = new QLabel(this);
    m_glossaryNotice->setObjectName(QStringLiteral("glossaryNoticeLabel"));
    m_glossaryNotice->setWordWrap(true);
    m_glossaryNotice->setPalette(palette);
    auto* glossaryHead = new QHBoxLayout;
    glossaryHead->addWidget(new QLabel(QStringLiteral("术语表："), this));
    glossaryHead->addStretch();
    glossaryHead->addWidget(m_glossarySave);
    auto* glossaryColumn = new QVBoxLayout;
    glossaryColumn->addLayout(glossaryHead);
    glossaryColumn->addWidget(m_glossary, 1);
    glossaryColumn->addWidget(m_glossaryNotice);
    auto* top = new QHBoxLayout;
    // The table takes three parts of the width and the glossary two.
    top->addWidget(m_table, 3);
    top->addLayout(glossaryColumn, 2);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top, 1);
    column->addLayout(fields);
    column->addLayout(buttons);
    column->addWidget(m_notice);

    connect(add, &QPushButton::clicked, this, &CannedRepliesPage::add);
    connect(change, &QPushButton::clicked, this, &CannedRepliesPage::change);
    connect(remove, &QPushButton::clicked, this, &CannedRepliesPage::remove);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(+1); });
    connect(save, &QPushButton::clicked, this, &CannedRepliesPage::saveRequested);
    connect(m_translate, &QPushButton::clicked, this, [this] { emit translateRequested(m_chinese->text()); });
    connect(m_glossarySave, &QPushButton::clicked, this, &CannedRepliesPage::glossarySaveRequested);
    // Replays what was set before the widgets existed.
    setNotice(m_noticeText);
    setTranslating(m_translating);
    setGlossaryText(m_glossaryText, m_glossaryEditable);
    setGlossaryNotice(m_glossaryNoticeText);
}

void CannedRepliesPage::showReplies(const std::vector<CannedReply>& replies)
{
    m_replies = replies;
    m_modified = false;
    // -1 selects nothing after the reload.
    refill(-1);
}

void CannedRepliesPage::refill(int select)
{
    // The cast holds because the constructor always makes m_model a ReplyTableModel. Before
    // build() only the reset happens; an out-of-range select, such as -1, leaves no row selected.
    static_cast<ReplyTableModel*>(m_model)->reset();
    if (m_table && select >= 0 && select < static_cast<int>(m_replies.size())) {
        m_table->selectRow(select);
        m_table->scrollTo(m_model->index(select, 0));
    }
}

int CannedRepliesPage::selectedRow() const
{
    if (!m_table)
        return -1;
    // Single selection, so the first selected row is the only one.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

CannedReply CannedRepliesPage::fields() const
{
    // Nothing can have been typed into fields not built yet.
    if (!m_code)
        return {};
    // Texts are trimmed; translations and otherFields stay empty here, and change() fills them in
    // from the old row.
    return {m_code->text().trimmed().toStdString(), m_chinese->text().trimmed().toStdString(),
        m_english->text().trimmed().toStdString()};
}

void CannedRepliesPage::setEnglishField(const QString& english)
{
    // Builds first, so m_english exists even if the page was never shown.
    build();
    m_english->setText(english);
}

void CannedRepliesPage::setNotice(const QString& text)
{
    m_noticeText = text;
    if (m_notice)
        m_notice->setText(text);
}

void CannedRepliesPage::setGlossaryText(const QString& text, bool editable)
{
    m_glossaryText = text;
    m_glossaryEditable = editable;
    // Before build() the text is only kept; build() applies it along with the read-only state.
    if (!m_glossary)
        return;
    m_glossary->setPlainText(text);
    m_glossary->setReadOnly(!editable);
    m_glossarySave->setEnabled(editable);
}

QString CannedRepliesPage::glossaryText() const
{
    // Before build() this returns the stored text, since nothing can have been edited yet.
    return m_glossary ? m_glossary->toPlainText() : m_glossaryText;
}

void CannedRepliesPage::setGlossaryNotice(const QString& text)
{
    m_glossaryNoticeText = text;
    if (m_glossaryNotice)
        m_glossaryNotice->setText(text);
}

void CannedRepliesPage::setTranslating(bool translating)
{
    m_translating = translating;
    if (!m_translate)
        return;
    // Disabled while a translation runs, so a second request cannot start on top of it.
    m_translate->setEnabled(!translating);
    m_translate->setText(translating ? QStringLiteral("翻译中…") : QStringLiteral("翻译"));
}

void CannedRepliesPage::showSelected()
{
    const int row = selectedRow();
    // Guards against a selection that no longer matches the list.
    if (row < 0 || row >= static_cast<int>(m_replies.size()))
        return;
    const CannedReply& r = m_replies[static_cast<std::size_t>(row)];
    m_code->setText(QString::fromStdString(r.code));
    m_chinese->setText(QString::fromStdString(r.chinese));
    m_english->setText(QString::fromStdString(r.english));
}

bool CannedRepliesPage::acceptable(const CannedReply& reply, int self)
{
    // Checks the reply on its own first, then looks for a code already used by another row; row
    // `self` is skipped, so a reply may keep its own code. The notice is always replaced, so an
    // empty problem clears an old message.
    std::string problem = cannedReplyProblem(reply);
    for (std::size_t i = 0; problem.empty() && i < m_replies.size(); ++i)
        if (static_cast<int>(i) != self && sameCannedCode(m_replies[i].code, reply.code))
            problem = "代码“" + reply.code + "”已经用过";
    setNotice(QString::fromStdString(problem));
    return problem.empty();
}

void CannedRepliesPage::add()
{
    const CannedReply reply = fields();
    if (!acceptable(reply, -1))
        return;
    m_replies.push_back(reply);
    m_modified = true;
    // The new reply goes last and is selected and scrolled to.
    refill(static_cast<int>(m_replies.size()) - 1);
}

void CannedRepliesPage::change()
{
    const int row = selectedRow();
    if (row < 0) {
        setNotice(QStringLiteral("请先在列表中选中一条"));
        return;
    }
    CannedReply reply = fields();
    // The fields show the Chinese and the English; the reply's texts in
    // other languages, and fields not ours, stay as they were.
    const CannedReply& before = m_replies[static_cast<std::size_t>(row)];
    reply.translations = before.translations;
    reply.otherFields = before.otherFields;
    // The duplicate check skips the row being replaced.
    if (!acceptable(reply, row))
        return;
    m_replies[static_cast<std::size_t>(row)] = std::move(reply);
    m_modified = true;
    refill(row);
}

void CannedRepliesPage::remove()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Afterwards the same index is selected, which is the next reply. For example, removing row 4
    // of 5 leaves rows 0 to 3 and selects min(4, 3) = 3. Removing the only reply gives -1, so
    // nothing is selected.
    m_replies.erase(m_replies.begin() + row);
    m_modified = true;
    refill(std::min(row, static_cast<int>(m_replies.size()) - 1));
}

void CannedRepliesPage::move(int step)
{
    const int row = selectedRow();
    const int to = row + step;
    // Row 0 moved up gives -1 and the last row moved down gives the size, so both are ignored;
    // with no selection, row is -1 and nothing moves.
    if (row < 0 || to < 0 || to >= static_cast<int>(m_replies.size()))
        return;
    std::swap(m_replies[static_cast<std::size_t>(row)], m_replies[static_cast<std::size_t>(to)]);
    m_modified = true;
    refill(to);
}

} // namespace liaison
