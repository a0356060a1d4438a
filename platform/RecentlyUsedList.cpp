// The recently-used list and its menu; see RecentlyUsedList.h.
#include "platform/RecentlyUsedList.h"

#include "platform/Settings.h"

#include <QAction>
#include <QMenu>

namespace oskra::platform {

RecentlyUsedList::RecentlyUsedList(QObject* parent) : QObject(parent) {}

void RecentlyUsedList::setCapacity(int capacity)
{
    // Zero or a negative capacity becomes 1, so a newly added entry is always kept.
    m_capacity = qMax(1, capacity);
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
    changed();
}

void RecentlyUsedList::add(const QString& entry)
{
    if (entry.isEmpty())
        return;
    // Removing before prepending keeps entries unique. With capacity 3, adding C to A, B, C gives
    // C, A, B; adding D then gives D, C, A.
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > m_capacity)
        m_entries.removeLast();
    changed();
}

void RecentlyUsedList::remove(const QString& entry)
{
    if (m_entries.removeAll(entry) > 0)
        changed();
}

void RecentlyUsedList::clear()
{
    m_entries.clear();
    changed();
}

void RecentlyUsedList::setMenu(QMenu* menu)
{
    // The menu is not owned: the guarded pointer turns null when the menu is destroyed, and
    // rebuildMenu then does nothing.
    m_menu = menu;
    rebuildMenu();
}

void RecentlyUsedList::load(const QString& key)
{
    QStringList stored = SettingsKey(key).readStringList(QStringLiteral("Items"));
    // Blanks and duplicates go before the cut to capacity, so they take no places; of equal
    // entries the first, the newest, stays. The capacity in force now decides the cut, so set it
    // before loading.
    stored.removeAll(QString());
    stored.removeDuplicates();
    while (stored.size() > m_capacity)
        stored.removeLast();
    m_entries = stored;
    changed();
}

void RecentlyUsedList::save(const QString& key) const
{
    SettingsKey(key).writeStringList(QStringLiteral("Items"), m_entries);
}

void RecentlyUsedList::changed()
{
    rebuildMenu();
}

void RecentlyUsedList::rebuildMenu()
{
    if (!m_menu)
        return;
    // Empties the whole menu, so items added to it by others are lost on the next change.
    m_menu->clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString entry = m_entries.at(i);
        // "&" in an entry would become an access key; doubled it shows as itself.
        QString text = entry;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Only 1 to 9 get an access key; at 10 the key would be "1" again. The entry is filled in
        // last, so a "%1" within it is not taken for a placeholder.
        const QString caption = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(text)
                                      : QStringLiteral("%1 %2").arg(i + 1).arg(text);
        QAction* action = m_menu->addAction(caption);
        // The caption is numbered and escaped; the data holds the entry as it was added.
        action->setData(entry);
        // The lambda holds its own copy of the entry and looks up onEntryChosen when triggered, so
        // the handler may be set after the menu is filled.
        connect(action, &QAction::triggered, this, [this, entry] {
            if (onEntryChosen)
                onEntryChosen(entry);
        });
    }
    m_menu->setEnabled(!m_entries.isEmpty());
}

} // namespace oskra::platform
