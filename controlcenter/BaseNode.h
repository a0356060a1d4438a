// TBaseNode: the payload every node of the Control Center's tree carries. Selecting a
// node activates its payload (its page comes forward and is filled from the server); the
// main window passes every command — Refresh, Delete, Import, Export, Export to CSV — on
// to the payload of the selected node and knows nothing of what the node lists.
#pragma once

#include <string>
#include <vector>

namespace oskra::controlcenter {

class TBaseNode
{
public:
    TBaseNode() = default;
    TBaseNode(const TBaseNode&) = delete;
    TBaseNode& operator=(const TBaseNode&) = delete;
    virtual ~TBaseNode() = default;

    // Replaces lines with the node's list as shown (no new request): the header line
    // first when withHeader is set, then one line per row, fields joined with separator
    // by the comma-text rule (mvalue/ValueDisplay.h, GetCommaText).
    virtual void ExportCSV(std::vector<std::string>& lines, char separator, bool withHeader) = 0;
    // Whether the node has a list to export.
    virtual bool CanExportCSV() const { return false; }
    // Brings the node's page forward, binds the page's events to this node and fills it.
    virtual void Activate() = 0;
    // The node's image in the shared image list (NodeImages.h).
    virtual int GetImageIndex() const = 0;
    // Reloads the node's page from the server.
    virtual void Refresh() = 0;
    // Deletes the selected items of the node's list on the server.
    virtual void Delete() {}
    // Imports from a local file into the node's database.
    virtual void Import() {}
    // Exports the selected items to a local file.
    virtual void Export() {}
};

} // namespace oskra::controlcenter
