// The two database payloads of the tree. TDatabases reads the server's database names
// once, when it is created, and lists them on the "Databases" page; TMDatabase is one
// database, whose page lists the three kinds of objects under it. A double-click in
// either list selects the tree node of the same caption. Refresh does nothing for both:
// the database list is read when the tree is built.
#pragma once

#include "controlcenter/BaseNode.h"

#include <QMetaObject>
#include <QPersistentModelIndex>

#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

namespace oskra::controlcenter {

class ControlCenterQueries;
class TNodeHost;
class TTreeNavigation;

class TDatabases : public TBaseNode
{
public:
    TDatabases(TNodeHost& host, TTreeNavigation& tree, QWidget& page, QTreeWidget& list,
               ControlCenterQueries& queries);
    ~TDatabases() override;

    // The tree node whose children are the databases.
    void SetTreeNode(const QPersistentModelIndex& node) { m_node = node; }
    const std::vector<std::string>& Names() const { return m_names; }

    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    bool CanExportCSV() const override { return true; }
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override {}

private:
    TNodeHost& m_host;
    TTreeNavigation& m_tree;
    QWidget& m_page;
    QTreeWidget& m_list;
    std::vector<std::string> m_names;
    QPersistentModelIndex m_node;
    QMetaObject::Connection m_doubleClick;
};

class TMDatabase : public TBaseNode
{
public:
    TMDatabase(TNodeHost& host, TTreeNavigation& tree, QWidget& page, QTreeWidget& list,
               std::string name);
    ~TMDatabase() override;

    void SetTreeNode(const QPersistentModelIndex& node) { m_node = node; }
    const std::string& Name() const { return m_name; }

    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    void Activate() override;
    int GetImageIndex() const override;
    void Refresh() override {}

private:
    TNodeHost& m_host;
    TTreeNavigation& m_tree;
    QWidget& m_page;
    QTreeWidget& m_list;
    std::string m_name;
    QPersistentModelIndex m_node;
    QMetaObject::Connection m_doubleClick;
};

} // namespace oskra::controlcenter
