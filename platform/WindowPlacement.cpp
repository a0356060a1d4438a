// Window placement through QWidget::saveGeometry and QMainWindow::saveState; see
// WindowPlacement.h.
#include "platform/WindowPlacement.h"

#include "platform/Settings.h"

#include <QMainWindow>
#include <QWidget>

namespace oskra::platform {

namespace {

// Stores a window's geometry, and a main window's bar and dock layout, as byte values under one
// settings subkey; saving and restoring must derive the same subkey, so the window needs the same
// objectName (or class name) both times.
SettingsKey placementKey(const QWidget* window, const QString& key)
{
    const QString name = window->objectName().isEmpty()
                             ? QString::fromLatin1(window->metaObject()->className())
                             : window->objectName();
    return SettingsKey(key).subKey(name);
}

} // namespace

void saveWindowPlacement(const QWidget* window, const QString& key)
{
    SettingsKey placement = placementKey(window, key);
    placement.writeBytes(QStringLiteral("Geometry"), window->saveGeometry());
    if (const auto* main = qobject_cast<const QMainWindow*>(window))
        placement.writeBytes(QStringLiteral("State"), main->saveState());
}

bool restoreWindowPlacement(QWidget* window, const QString& key)
{
    const SettingsKey placement = placementKey(window, key);
    const QByteArray geometry = placement.readBytes(QStringLiteral("Geometry"));
    // The geometry alone decides the result: without a usable one the state is not read either.
    if (geometry.isEmpty() || !window->restoreGeometry(geometry))
        return false;
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        const QByteArray state = placement.readBytes(QStringLiteral("State"));
        // A missing or refused state does not turn the result to false, as the geometry is already
        // applied.
        if (!state.isEmpty())
            main->restoreState(state);
    }
    return true;
}

} // namespace oskra::platform
