// The object nodes under each database: routines, globals and compiled routines. Each
// brings its page forward and fills its list from the server (one streamed request per
// listing, the mask applied as the names arrive), deletes the selected items after asking,
// and imports and exports through the transfer dialogs. The routines also open a routine
// in the Routine Editor, compile a selection and show first lines; the globals open a
// global in the Global Editor. Export to CSV writes the list as shown.
#pragma once

#include "controlcenter/BaseNode.h"
#include "controlcenter/objectlists/ObjectRows.h"

#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QWidget;

namespace oskra::controlcenter {

class ObjectListServer;
class ObjectListView;
class TNodeHost;

// The controls of a list page, owned by the main window.
struct ObjectListPage
{
    QWidget* page = nullptr;
    ObjectListView* list = nullptr;
    QComboBox* mask = nullptr;
    QComboBox* types = nullptr;      // the routines page's type box
    QCheckBox* showMapped = nullptr; // the globals page's "Show Mapped Globals"
};

// What the three nodes share: the page, its list and the database they list.
class TObjectListNode : public TBaseNode
{
public:
    TObjectListNode(TNodeHost& host, const ObjectListPage& page, std::string database);

    const std::string& Database() const { return m_database; }

    bool CanExportCSV() const override { return true; }
    void Activate() override;
    void Refresh() override;
    void Delete() override;

    // The page's "Edit" (and double-click); nothing for a list without an editor.
    virtual void Edit() {}

    // The captions of the selected rows, in list order.
    std::vector<std::string> SelectedCaptions() const;

protected:
    virtual std::vector<ObjectRow> listRows(ObjectListServer& server) = 0;
    virtual int rowImage(const ObjectRow& row) const = 0;
    // The question Delete asks, and the kill of the confirmed captions.
    virtual const char* deleteQuestion() const = 0;
    virtual void kill(ObjectListServer& server, const std::vector<std::string>& captions) = 0;

    // Replaces lines with the header (joined by the comma-text rule) and one line per
    // row of the list, its visible columns joined.
    void exportList(std::vector<std::string>& lines, char separator, bool withHeader,
                    const std::vector<std::string>& header) const;
    // "Select at least one item." when nothing is selected; false then.
    bool requireSelection(const std::vector<std::string>& captions) const;
    std::string mask() const;
    void switchDatabase();
    QString caption() const;

    TNodeHost& m_host;
    ObjectListPage m_page;
    std::string m_database;
};

class TRoutines : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
    void Import() override;
    void Export() override;
    // Starts the Routine Editor on the first selected routine.
    void Edit() override;
    // The compile dialog over the selected routines.
    void Compile();
    // The first-lines window of the selected routines.
    void FirstLines();

protected:
    std::vector<ObjectRow> listRows(ObjectListServer& server) override;
    int rowImage(const ObjectRow& row) const override;
    const char* deleteQuestion() const override;
    void kill(ObjectListServer& server, const std::vector<std::string>& captions) override;
};

class TGlobals : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
    void Import() override;
    void Export() override;
    // Starts the Global Editor on the first selected global.
    void Edit() override;

protected:
    std::vector<ObjectRow> listRows(ObjectListServer& server) override;
    int rowImage(const ObjectRow& row) const override;
    const char* deleteQuestion() const override;
    void kill(ObjectListServer& server, const std::vector<std::string>& captions) override;
};

class TBytecode : public TObjectListNode
{
public:
    using TObjectListNode::TObjectListNode;
    void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) override;
    int GetImageIndex() const override;
    void Import() override;
    void Export() override;

protected:
    std::vector<ObjectRow> listRows(ObjectListServer& server) override;
    int rowImage(const ObjectRow& row) const override;
    const char* deleteQuestion() const override;
    void kill(ObjectListServer& server, const std::vector<std::string>& captions) override;
};

} // namespace oskra::controlcenter
