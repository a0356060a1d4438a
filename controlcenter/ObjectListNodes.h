// The object nodes under each database: routines, globals and compiled routines. Each
// brings its page forward and lists its objects; reading the objects from the server is
// still to come, so for now Refresh empties the list. Export to CSV already writes the
// list as shown.
#pragma once

#include "controlcenter/BaseNode.h"

#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace oskra::controlcenter {

class TNodeHost;

// What the three nodes share: the page, its list and the database they list.
class TObjectListNode : public TBaseNode
{
public:
    TObjectListNode(TNodeHost& host, QWidget& page, QTreeWidget& list, std::string database);

    const std::string& Database() const { return m_database; }

    bool CanExportCSV() const override { return true; }
    void Activate() override;
    void Refresh() override;

protected:
    // Replaces lines with the header (joined by the comma-text rule) and one line per
    // row of the list, its visible columns joined.
    void exportList(std::vector<std::string>& lines, char separator, bool withHeader,
                    const std::vector<std::string>& header) const;

    TNodeHost& m_host;
    QWidget& m_page;
    QTreeWidget& m_list;
    std::string m_database;
};

class TRoutines : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
};

class TGlobals : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
};

class TBytecode : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
};

} // namespace oskra::controlcenter
