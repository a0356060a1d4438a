// A recently-used list with its menu: the newest entry first, at most capacity entries,
// an entry added again moves to the top (entries are compared with regard to case, as
// M names are). The list fills a menu with numbered entries ("&1 ABC.INT"), keeps the
// menu disabled while the list is empty, reports the entry chosen, and is kept in the
// settings store under a key of its owner's choice.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace oskra::platform {

class RecentlyUsedList : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultCapacity = 10;

    explicit RecentlyUsedList(QObject* parent = nullptr);

    int capacity() const { return m_capacity; }
    // Lowering the capacity drops the oldest entries.
    void setCapacity(int capacity);

    const QStringList& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Puts the entry first (moving it when present); the oldest entry beyond the
    // capacity is dropped. An empty entry is ignored.
    void add(const QString& entry);
    // Removes the entry when present.
    void remove(const QString& entry);
    void clear();

    // The menu that shows the list; it is refilled on every change.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return m_menu; }

    // Settings: value "Items" under the key.
    void load(const QString& key);
    void save(const QString& key) const;

    // Called with the entry whose menu item was chosen.
    std::function<void(const QString& entry)> onEntryChosen;

private:
    void changed();
    void rebuildMenu();

    int m_capacity = DefaultCapacity;
    QStringList m_entries;
    QPointer<QMenu> m_menu;
};

} // namespace oskra::platform
