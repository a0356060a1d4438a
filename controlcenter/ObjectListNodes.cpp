#include "controlcenter/ObjectListNodes.h"

#include "controlcenter/NodeHost.h"
#include "controlcenter/NodeImages.h"
#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"

#include <QTreeWidget>

namespace oskra::controlcenter {

TObjectListNode::TObjectListNode(TNodeHost& host, QWidget& page, QTreeWidget& list,
                                 std::string database)
    : m_host(host), m_page(page), m_list(list), m_database(std::move(database))
{
}

void TObjectListNode::Activate()
{
    m_host.ShowPage(&m_page);
    Refresh();
}

void TObjectListNode::Refresh()
{
    m_list.clear();
}

void TObjectListNode::exportList(std::vector<std::string>& lines, char separator, bool withHeader,
                                 const std::vector<std::string>& header) const
{
    lines.clear();
    if (withHeader)
        lines.push_back(mvalue::GetCommaText(header, separator));
    for (int i = 0; i < m_list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list.topLevelItem(i);
        if (header.size() == 1) {
            // A one-column list writes its names as they stand.
            lines.push_back(platform::toBytes(item->text(0)));
            continue;
        }
        std::vector<std::string> fields;
        for (size_t column = 0; column < header.size(); ++column)
            fields.push_back(platform::toBytes(item->text(static_cast<int>(column))));
        lines.push_back(mvalue::GetCommaText(fields, separator));
    }
}

void TRoutines::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    exportList(lines, separator, withHeader, {"Routine Name", "Date Change"});
}

int TRoutines::GetImageIndex() const
{
    return NodeImage::Routine;
}

void TGlobals::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    exportList(lines, separator, withHeader, {"Global Name"});
}

int TGlobals::GetImageIndex() const
{
    return NodeImage::Global;
}

void TBytecode::ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader)
{
    exportList(lines, separator, withHeader, {"Routine Name", "Date Change"});
}

int TBytecode::GetImageIndex() const
{
    return NodeImage::CompiledRoutine;
}

} // namespace oskra::controlcenter
