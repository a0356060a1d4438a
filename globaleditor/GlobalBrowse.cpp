// The global tree browsing unit: paging a level with $ORDER/$DATA, the next page, the
// reference box (plain reference or wildcard search over $QUERY), the quiet Read, and
// the browser's settings. Each level costs about four requests per node (two Writes of
// getmp, the $O and the $d) plus one Read per value; the wildcard search walks the whole
// global without paging.
#include "globaleditor/GlobalBrowse.h"

#include "globaleditor/GlobalQueries.h"
#include "globaleditor/GlobalReference.h"
#include "mvalue/MList.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

#include <QTreeWidget>
#include <QWidget>

namespace oskra::globaleditor {

using namespace oskra::platform;
using namespace oskra::connection;

const char* const RegKey = "GlobalViewer";

TGETreeItem::TGETreeItem(std::unique_ptr<TMNode> node)
    : QTreeWidgetItem(ItemType), m_node(std::move(node))
{
    if (m_node)
        m_node->TreeNode = this;
}

TMNode* NodeData(const QTreeWidgetItem* item)
{
    if (!item || item->type() != TGETreeItem::ItemType)
        return nullptr;
    return static_cast<const TGETreeItem*>(item)->node();
}

bool IsContinuationMarker(const QTreeWidgetItem* item)
{
    return item && !NodeData(item) && item->childCount() == 0 &&
           item->text(0) == QLatin1String(ContinuationMarker);
}

QString CaptionText(const std::string& caption)
{
    QString text = toQString(caption);
    text.replace(QChar(0x7F), QChar(0x25A1));
    return text;
}

namespace {

// Adds an item under parent, or at the top level when parent is null.
TGETreeItem* addItem(QTreeWidget* tree, QTreeWidgetItem* parent, std::unique_ptr<TMNode> node,
                     const std::string& caption, bool hasChildren)
{
    auto* item = new TGETreeItem(std::move(node));
    item->setText(0, CaptionText(caption));
    item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicator);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    return item;
}

// The caption of a node with a value: reference "=" value, control bytes shown.
std::string valueCaption(const std::string& reference, const std::string& value,
                         const ValueDisplayOptions& options)
{
    return ViewAsCaption(reference + "=" + ViewAsCaption(value, true, options), false);
}

// The subscript of a reference that extends base: quotes removed, doubled quotes single.
std::string lastSubscript(const std::string& reference, const std::string& base, bool open)
{
    std::string rest = reference.substr(std::min(base.size(), reference.size()));
    if (!open && !rest.empty() && rest.front() == ',')
        rest.erase(0, 1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        out += rest[i];
        if (rest[i] == '"' && i + 1 < rest.size() && rest[i + 1] == '"')
            ++i;
    }
    return out;
}

// The reference (without ")") of subscript under base.
std::string childReference(const std::string& base, bool open, const std::string& subscript)
{
    return base + (open ? "" : ",") + "\"" + DoubleQuotas(subscript) + "\"";
}

// Shows the message (when the box was not empty) and empties the tree.
void refuse(QWidget* form, QTreeWidget* tree, const std::string& reference, const QString& message)
{
    if (!reference.empty())
        showMessage(form, form ? form->windowTitle() : applicationTitle(), message,
                    QMessageBox::Critical);
    tree->clear();
}

// Shows one reference (a name or a subscripted reference) as the tree's top node.
void showReference(QTreeWidget* tree, GlobalAccess& connection, const std::string& reference,
                   bool name, const std::string& nodeReference, const ValueDisplayOptions& options)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    struct Restore
    {
        QTreeWidget* tree;
        ~Restore() { tree->setUpdatesEnabled(true); }
    } restore{tree};

    GlobalQueries queries(connection);
    const std::string data = name ? queries.dataOfName(reference) : queries.data(reference);
    if (data != "1" && data != "10" && data != "11")
        return;
    std::string caption = reference;
    if (data != "10")
        caption = valueCaption(reference, queries.value(), options);
    const bool hasChildren = data != "1";
    QTreeWidgetItem* top =
        addItem(tree, nullptr, std::make_unique<TMNode>(nodeReference), caption, hasChildren);
    if (hasChildren) {
        GEAddSubnodes(tree, top, nullptr, connection, options);
        top->setExpanded(true);
    }
}

void wildcardSearch(QTreeWidget* tree, GlobalAccess& connection, const std::string& mask,
                    const ValueDisplayOptions& options)
{
    const std::string name = mask.substr(0, mask.find('('));
    GlobalQueries queries(connection);
    queries.startQuery(name);
    tree->clear();
    std::string previous = name;
    for (;;) {
        const std::string found = queries.nextQueryResult();
        // A failed step leaves ref as it was; stop rather than ask for ever.
        if (found.empty() || found == previous)
            break;
        previous = found;
        if (MatchMarkedMask(found, mask))
            AddReferencePath(tree, "ref", connection, options);
    }
}

} // namespace

void GEAddSubnodes(QTreeWidget* TreeView, QTreeWidgetItem* Parent, QTreeWidgetItem* After,
                   GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    const TMNode* baseNode = NodeData(Parent ? Parent : After);
    if (!baseNode)
        return;
    const std::string base = baseNode->Reference;
    const bool open = !base.empty() && base.back() == '(';
    std::string start;
    if (Parent && After && NodeData(After))
        start = lastSubscript(NodeData(After)->Reference, base, open);

    GlobalQueries queries(Connection);
    bool more = false;
    for (int step = 0; step <= Options.Times; ++step) {
        start = queries.nextSubscript(childReference(base, open, start) + ")");
        if (start.empty()) {
            more = false;
            break;
        }
        more = true;
        const std::string reference = childReference(base, open, start);
        const std::string data = queries.data(reference + ")");
        if (data != "1" && data != "10" && data != "11")
            continue;
        std::string caption = ViewAsCaption(reference + ")", true, Options);
        if (data != "10")
            caption = valueCaption(reference + ")", queries.value(), Options);
        addItem(TreeView, Parent, std::make_unique<TMNode>(reference), caption, data != "1");
    }
    if (more)
        addItem(TreeView, Parent, nullptr, ContinuationMarker, false);
}

QTreeWidgetItem* FetchNextPage(QTreeWidget* TreeView, QTreeWidgetItem* Parent,
                               GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    const int count = Parent ? Parent->childCount() : 0;
    if (count == 0 || !IsContinuationMarker(Parent->child(count - 1)))
        return nullptr;
    QTreeWidgetItem* marker = Parent->child(count - 1);
    QTreeWidgetItem* after = count >= 2 ? Parent->child(count - 2) : nullptr;
    GEAddSubnodes(TreeView, Parent, after, Connection, Options);
    QTreeWidgetItem* first = Parent->childCount() > count ? Parent->child(count) : nullptr;
    if (first)
        TreeView->setCurrentItem(first);
    delete marker;
    return first;
}

void GENextBtnClick(const std::function<void()>& click, QTreeWidget* TreeView,
                    GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node)
        node = TreeView->topLevelItem(0);
    if (!node)
        return;
    if (node->parent())
        node = node->parent();
    const int count = node->childCount();
    if (count == 0 || !IsContinuationMarker(node->child(count - 1)))
        return;
    FetchNextPage(TreeView, node, Connection, Options);
    const int now = node->childCount();
    if (now >= 2)
        TreeView->setCurrentItem(node->child(now - 2));
    if (click)
        click();
    if (now >= 1)
        TreeView->scrollToItem(node->child(now - 1));
}

void GEReferenceEditKeyDown(QWidget* Form, int& Key, Qt::KeyboardModifiers /*Shift*/,
                            QTreeWidget* TreeView, GlobalAccess& Connection,
                            const std::string& Reference, const ValueDisplayOptions& Options)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    Key = 0;
    if (!IsReferenceAccepted(Reference))
        return refuse(Form, TreeView, Reference, QString::fromLatin1(IllegalReferenceMessage));
    const bool wildcards = HasWildcards(Reference);
    const ReferenceCheck check =
        wildcards ? checkWildcardReference(Reference) : checkGlobalReference(Reference);
    // An unclosed reference is not yet one: nothing happens.
    if (check.verdict == ReferenceVerdict::Unclosed)
        return;
    if (check.verdict == ReferenceVerdict::Refused)
        return refuse(Form, TreeView, Reference,
                      toQString(refusedReferenceMessage(Reference, check.reason)));
    HourglassCursor hourglass;
    if (wildcards)
        wildcardSearch(TreeView, Connection, Reference, Options);
    else if (Reference.back() != ')')
        showReference(TreeView, Connection, Reference, true, Reference + "(", Options);
    else
        showReference(TreeView, Connection, Reference, false,
                      Reference.substr(0, Reference.size() - 1), Options);
}

std::string Read(const std::string& Reference, GlobalAccess& Connection)
{
    return GlobalQueries(Connection).valueQuiet(FixReferenceQuotes(Reference));
}

std::string FixReferenceQuotes(const std::string& Text)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '"') {
            out += c;
            continue;
        }
        if (!quoted) {
            quoted = true;
            out += c;
            continue;
        }
        const char next = i + 1 < Text.size() ? Text[i + 1] : '\0';
        if (next == ')' || next == ',') {
            quoted = false;
            out += c;
        } else {
            out += "\"\"";
        }
    }
    return out;
}

void AddReferencePath(QTreeWidget* TreeView, const std::string& Reference, GlobalAccess& Connection,
                      const ValueDisplayOptions& Options)
{
    GlobalQueries queries(Connection);
    const TMList path(queries.referencePath(Reference));
    const int length = path.GetLength();
    if (length < 1)
        return;
    const std::string name = path.GetList(1);
    QTreeWidgetItem* node = addItem(TreeView, nullptr, nullptr, name, false);
    std::string shown = ViewAsCaption(name, false) + "(";
    std::string raw = name + "(";
    for (int k = 2; k <= length; ++k) {
        const std::string subscript = path.GetList(k);
        if (k > 2) {
            shown += ",";
            raw += ",";
        }
        shown += "\"" + ViewAsCaption(DoubleQuotas(subscript), false) + "\"";
        raw += "\"" + DoubleQuotas(subscript) + "\"";
        // The raw reference is queried, so subscripts with quotes or control bytes
        // still show their values; the caption shows the placeholders.
        const std::string data = queries.dataQuiet(raw + ")");
        std::string caption = shown + ")";
        if (data == "1" || data == "11")
            caption += "=" + ViewAsCaption(queries.valueQuiet(raw + ")"), true, Options);
        node = addItem(TreeView, node, nullptr, caption, false);
        node->parent()->setExpanded(true);
    }
}

void GEFormClose(QWidget* Form, const ValueDisplayOptions& Options)
{
    SettingsKey key(QString::fromLatin1(RegKey));
    key.writeInteger("FetchTimes", Options.Times);
    key.writeInteger("MaxLen", Options.MaxLen);
    if (!Form)
        return;
    const int state = Form->isMinimized() ? 1 : Form->isMaximized() ? 2 : 0;
    key.writeInteger("WindowState", state);
    const QRect frame =
        Form->normalGeometry().isValid() ? Form->normalGeometry() : Form->geometry();
    key.writeInteger("Left", frame.left());
    key.writeInteger("Top", frame.top());
    key.writeInteger("Width", frame.width());
    key.writeInteger("Height", frame.height());
}

} // namespace oskra::globaleditor
