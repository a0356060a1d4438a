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

#include <QTreeView>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace oskra::globaleditor {

using namespace oskra::mvalue;

using namespace oskra::platform;
using namespace oskra::connection;

// Turns server replies into rows of the tree model. A typed reference is checked first, then shown
// either as one top node whose first page GEAddSubnodes fills, or as one chain of rows for each
// wildcard match. Nodes keep their reference without the closing parenthesis, so a child is formed
// by appending to it, and the next page starts from the subscript recovered from the last row. The
// wildcard search instead relies on the session variable ref, which must stay untouched between
// finding a match and AddReferencePath reading it.
const char* const RegKey = "GlobalViewer";

// A null view and a view with a different model both end in the exception, so callers use the
// result unchecked.
GlobalTreeModel& treeModelOf(const QTreeView* TreeView)
{
    auto* model = TreeView ? qobject_cast<GlobalTreeModel*>(TreeView->model()) : nullptr;
    if (!model)
        throw std::logic_error("the global tree view shows no global tree model");
    return *model;
}

namespace {

// The caption of a node with a value: reference "=" value, control bytes shown.
std::string valueCaption(const std::string& reference, const std::string& value,
                         const ValueDisplayOptions& options)
{
    // The value is formatted alone with the options first; the second pass covers the joined text,
    // reference included.
    return ViewAsCaption(reference + "=" + ViewAsCaption(value, true, options), false);
}

// The subscript of a reference that extends base: quotes removed, doubled quotes single.
std::string lastSubscript(const std::string& reference, const std::string& base, bool open)
{
    // The start is capped because substr throws when it lies past the end. With base ^A("x" and
    // reference ^A("x","b" the rest is ,"b" and the result is b.
    std::string rest = reference.substr(std::min(base.size(), reference.size()));
    if (!open && !rest.empty() && rest.front() == ',')
        rest.erase(0, 1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    std::string out;
    // Skips the second quote of each pair, so a""b becomes a"b. childReference doubles them again.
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
    // An open base ends in "(" and takes its first subscript without a comma: ^A( gives ^A("x",
    // while ^A("x" gives ^A("x","y". The caller adds the closing parenthesis.
    return base + (open ? "" : ",") + "\"" + DoubleQuotas(subscript) + "\"";
}

// Shows the message (when the box was not empty) and empties the tree.
void refuse(QWidget* form, QTreeView* tree, const std::string& reference, const QString& message)
{
    if (!reference.empty())
        showMessage(form, form ? form->windowTitle() : applicationTitle(), message,
                    QMessageBox::Critical);
    treeModelOf(tree).clear();
}

// Shows one reference (a name or a subscripted reference) as the tree's top node.
void showReference(QTreeView* tree, GlobalAccess& connection, const std::string& reference,
                   bool name, const std::string& nodeReference, const ValueDisplayOptions& options)
{
    GlobalTreeModel& model = treeModelOf(tree);
    tree->setUpdatesEnabled(false);
    model.clear();
    // Turns the view's updates back on however the function is left, by the early return below or
    // by an exception.
    struct Restore
    {
        QTreeView* tree;
        ~Restore() { tree->setUpdatesEnabled(true); }
    } restore{tree};

    GlobalQueries queries(connection);
    const std::string data = name ? queries.dataOfName(reference) : queries.data(reference);
    // $DATA gives 1 for a value alone, 10 for descendants alone and 11 for both. Any other reply,
    // such as 0, leaves the tree empty, as it was cleared above.
    if (data != "1" && data != "10" && data != "11")
        return;
    std::string caption = reference;
    if (data != "10")
        caption = valueCaption(reference, queries.value(), options);
    const bool hasChildren = data != "1";
    const QModelIndex top =
        model.appendNode({}, std::make_unique<TMNode>(nodeReference), caption, hasChildren);
    // The first page is filled before expanding, so the rows already exist when the view emits its
    // expanded signal.
    if (hasChildren) {
        GEAddSubnodes(model, top, {}, connection, options);
        tree->expand(top);
    }
}

void wildcardSearch(QTreeView* tree, GlobalAccess& connection, const std::string& mask,
                    const ValueDisplayOptions& options)
{
    GlobalTreeModel& model = treeModelOf(tree);
    // The walk starts at the global's name: the mask ^A("x*") gives ^A. A mask without a
    // parenthesis is used whole, since substr then runs to the end.
    const std::string name = mask.substr(0, mask.find('('));
    GlobalQueries queries(connection);
    queries.startQuery(name);
    model.clear();
    std::string previous = name;
    for (;;) {
        const std::string found = queries.nextQueryResult();
        // A failed step leaves ref as it was; stop rather than ask for ever.
        if (found.empty() || found == previous)
            break;
        previous = found;
        if (!MatchMarkedMask(found, mask))
            continue;
        // Each result shows as an open chain down to the found node.
        const QModelIndex result = AddReferencePath(model, "ref", connection, options);
        // Starts at the parent because the found node has no rows below it. An invalid result has
        // an invalid parent, so nothing is expanded.
        for (QModelIndex above = result.parent(); above.isValid(); above = above.parent())
            tree->expand(above);
    }
}

} // namespace

// Walks one level by feeding each subscript found back into the next $ORDER request. The server
// holds no paging position; After alone decides where a page begins.
void GEAddSubnodes(GlobalTreeModel& Tree, const QModelIndex& Parent, const QModelIndex& After,
                   GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    const TMNode* baseNode = Tree.node(Parent.isValid() ? Parent : After);
    if (!baseNode)
        return;
    const std::string base = baseNode->Reference;
    const bool open = !base.empty() && base.back() == '(';
    std::string start;
    if (Parent.isValid() && Tree.node(After))
        start = lastSubscript(Tree.node(After)->Reference, base, open);

    GlobalQueries queries(Connection);
    bool more = false;
    // Runs Times + 1 steps, so Times = 2 asks for up to three subscripts. One skipped for its
    // $DATA reply uses up a step too.
    for (int step = 0; step <= Options.Times; ++step) {
        // An empty start asks from ^A(""), for which $ORDER gives the first subscript; start x
        // asks for the one following ^A("x").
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
        Tree.appendNode(Parent, std::make_unique<TMNode>(reference), caption, data != "1");
    }
    // Set when the page filled up before the end was seen. With Times = 2 and exactly three nodes
    // a marker is still added, and the next fetch finds nothing and just removes it.
    if (more)
        Tree.appendContinuationMarker(Parent);
}

// New rows are appended behind the marker, and the marker is taken out last. With 51 nodes and a
// marker, count is 52: After is row 50, the marker row 51, and the new rows start at 52.
QModelIndex FetchNextPage(GlobalTreeModel& Tree, const QModelIndex& Parent,
                          GlobalAccess& Connection, const ValueDisplayOptions& Options,
                          const std::function<void(const QModelIndex&)>& select)
{
    // An invalid Parent counts as no rows, so the top level is not paged.
    const int count = Parent.isValid() ? Tree.rowCount(Parent) : 0;
    if (count == 0 || !Tree.isContinuationMarker(Tree.index(count - 1, 0, Parent)))
        return {};
    const QPersistentModelIndex marker = Tree.index(count - 1, 0, Parent);
    const QModelIndex after = count >= 2 ? Tree.index(count - 2, 0, Parent) : QModelIndex();
    GEAddSubnodes(Tree, Parent, after, Connection, Options);
    // Persistent because removing the marker moves this row up by one; a plain index would then
    // point at the wrong row.
    QPersistentModelIndex first = Tree.index(count, 0, Parent);
    // The first new row is selected while the marker is still there, so removing the
    // marker never moves the selection to a neighbour.
    if (first.isValid() && select)
        select(first);
    Tree.removeNode(marker);
    return first;
}

void GENextBtnClick(const std::function<void()>& click, QTreeView* TreeView,
                    GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    GlobalTreeModel& tree = treeModelOf(TreeView);
    QModelIndex node = TreeView->currentIndex();
    if (!node.isValid())
        node = tree.index(0, 0);
    if (!node.isValid())
        return;
    // A node inside the tree stands for the level it belongs to, a top node for the level below
    // it.
    if (node.parent().isValid())
        node = node.parent();
    // Rows are added and removed during the fetch, so the level is held by a persistent index.
    const QPersistentModelIndex level = node;
    const int count = tree.rowCount(level);
    if (count == 0 || !tree.isContinuationMarker(tree.index(count - 1, 0, level)))
        return;
    FetchNextPage(tree, level, Connection, Options,
                  [TreeView](const QModelIndex& first) { TreeView->setCurrentIndex(first); });
    // Counted again after the fetch. When a new marker ends the level, row now - 2 is the last
    // real node.
    const int now = tree.rowCount(level);
    if (now >= 2)
        TreeView->setCurrentIndex(tree.index(now - 2, 0, level));
    if (click)
        click();
    // Comes last because setting the current index can scroll the view as well.
    if (now >= 1)
        TreeView->scrollTo(tree.index(now - 1, 0, level));
}

void GEReferenceEditKeyDown(QWidget* Form, int& Key, Qt::KeyboardModifiers /*Shift*/,
                            QTreeView* TreeView, GlobalAccess& Connection,
                            const std::string& Reference, const ValueDisplayOptions& Options)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return;
    // Cleared before the checks, so Enter counts as used even when the reference is refused or
    // unclosed.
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
    // Plain references are passed on with a form that children can extend: ^A becomes ^A( and
    // ^A("x") loses its closing parenthesis.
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

// Expects bare inner quotes: ^A("a"b") becomes ^A("a""b"), because the middle quote is followed by
// b and the last one by a parenthesis. Quotes that are already doubled are doubled once more.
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
        // A quote ending the text has no follower and is treated as an inner one.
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

// The list from the server holds the global name first, then one subscript per item. For ^A, x, y
// the rows are ^A, ^A("x") and ^A("x","y"), each the parent of the next.
QModelIndex AddReferencePath(GlobalTreeModel& Tree, const std::string& Reference,
                             GlobalAccess& Connection, const ValueDisplayOptions& Options)
{
    GlobalQueries queries(Connection);
    const TMList path(queries.referencePath(Reference));
    const int length = path.GetLength();
    if (length < 1)
        return {};
    const std::string name = path.GetList(1);
    // Each call adds its own top row, so two matches in ^A give two ^A rows. These rows get a null
    // TMNode, which makes GEAddSubnodes return at once for them.
    QModelIndex node = Tree.appendNode({}, nullptr, name, false);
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
        // The value is requested only where $DATA reports one; other rows of the chain show the
        // bare reference.
        if (data == "1" || data == "11")
            caption += "=" + ViewAsCaption(queries.valueQuiet(raw + ")"), true, Options);
        node = Tree.appendNode(node, nullptr, caption, false);
    }
    return node;
}

// The two browsing settings are saved even without a form; the placement needs one.
void GEFormClose(QWidget* Form, const ValueDisplayOptions& Options)
{
    SettingsKey key(QString::fromLatin1(RegKey));
    key.writeInteger("FetchTimes", Options.Times);
    key.writeInteger("MaxLen", Options.MaxLen);
    if (!Form)
        return;
    // Minimized is tested first, so a window that is both minimized and maximized is stored as 1.
    const int state = Form->isMinimized() ? 1 : Form->isMaximized() ? 2 : 0;
    key.writeInteger("WindowState", state);
    // The normal geometry is the size a maximized window returns to, so saving it keeps the
    // full-screen size out of the settings.
    const QRect frame =
        Form->normalGeometry().isValid() ? Form->normalGeometry() : Form->geometry();
    key.writeInteger("Left", frame.left());
    key.writeInteger("Top", frame.top());
    key.writeInteger("Width", frame.width());
    key.writeInteger("Height", frame.height());
}

} // namespace oskra::globaleditor
