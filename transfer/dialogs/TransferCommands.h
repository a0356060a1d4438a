// The import and export commands as the programs run them, over one connection in its
// current namespace, with the dialogs of this folder: choosing the file, confirming the
// layout or the names, the progress window, and the closing messages. What to export is
// chosen by the caller (a selection dialog, or a list's selected items) and handed in.
// Server and file errors of the global import and of the exports are left to the caller's
// exception handling, as the commands' other errors are; what was written stays.
#pragma once

#include "connection/Oskconnect.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace oskra::transfer {

// The texts that name the program in the files it exports.
struct ExportSource
{
    std::string routineProgram = "Oskra Routine Editor export"; // autoload line 2
    std::string globalTag = "OskraRE";                          // the global files' Info
};

// The open dialogs; an empty name when cancelled.
QString ChooseRoutineFile(QWidget* parent);
QString ChooseGlobalFile(QWidget* parent);
QString ChooseBytecodeFile(QWidget* parent);

// TRouImportForm over the file. The result lines stay in the dialog.
void RunRoutineImport(QWidget* parent, connection::TOskConnect& connection, const QString& file);
// TImportGlobalsForm, then the import under the wait window, then "Global's import done.".
// False when the user cancelled the confirmation.
bool RunGlobalImport(QWidget* parent, connection::TOskConnect& connection, const QString& file);
// The CRC check of every object, TBCListForm, the writes, "Compiled routine's import done.".
// False when the file was refused.
bool RunBytecodeImport(QWidget* parent, connection::TOskConnect& connection, const QString& file);

// TRouSaveDialog, then the export under the wait window. items: "NAME.TYPE" or "NAME".
// False when the user cancelled the save dialog.
bool RunRoutineExport(QWidget* parent, connection::TOskConnect& connection,
                      const std::vector<std::string>& items, const ExportSource& source = {});
// TGlbSaveDialog (refusing the autoload header with a variable-length layout), then the
// export under the wait window. globals: names with their caret.
bool RunGlobalExport(QWidget* parent, connection::TOskConnect& connection,
                     const std::vector<std::string>& globals, const ExportSource& source = {});
// TBCSaveDialog, then the export: under the hourglass, or under the wait window (whose
// Cancel stops it) when withProgress.
bool RunBytecodeExport(QWidget* parent, connection::TOskConnect& connection,
                       const std::vector<std::string>& names, bool withProgress = false);

} // namespace oskra::transfer
