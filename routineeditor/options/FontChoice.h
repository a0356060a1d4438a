// The editor font dialog: the platform's font dialog offering fixed-pitch fonts only, with
// the effects (underline, strike-out) and without a choice of style, since bold and italic
// belong to the highlighter attributes. The dialog is named "FontDialog" for tests.
#pragma once

#include <QFont>

#include <optional>

class QWidget;

namespace oskra::routineeditor {

// The chosen font, or nothing when the dialog is cancelled.
std::optional<QFont> chooseEditorFont(QWidget* parent, const QFont& initial);

} // namespace oskra::routineeditor
