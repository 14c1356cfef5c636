#pragma once

// A small map that keeps its keys in the order they were first inserted, as the add-on
// choices of an item must: the add form numbers a group's choices in the order they were made.

#include <QList>

#include <algorithm>
#include <utility>

template<typename Key, typename Value> class InsertionOrderedMap
{
public:
    using Entry = std::pair<Key, Value>;

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    bool contains(const Key& key) const { return find(key) != nullptr; }

    // The value of key, or nullptr when the map has no such key.
    Value* find(const Key& key)
    {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    const Value* find(const Key& key) const
    {
        auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry& e) { return e.first == key; });
        return it == m_entries.cend() ? nullptr : &it->second;
    }

    // Sets the value of key; a new key goes last, an existing one keeps its place.
    void insert(const Key& key, Value value)
    {
        if (Value* existing = find(key))
            *existing = std::move(value);
        else
            m_entries.append({key, std::move(value)});
    }
    // The value of key, made empty and put last when the key is new.
    Value& operator[](const Key& key)
    {
        if (Value* existing = find(key))
            return *existing;
        m_entries.append({key, Value {}});
        return m_entries.last().second;
    }
    void remove(const Key& key)
    {
        m_entries.removeIf([&](const Entry& e) { return e.first == key; });
    }
    void clear() { m_entries.clear(); }

    const Key& firstKey() const { return m_entries.first().first; }
    QList<Key> keys() const
    {
        QList<Key> keys;
        keys.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            keys.append(entry.first);
        return keys;
    }

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

    friend bool operator==(const InsertionOrderedMap&, const InsertionOrderedMap&) = default;

private:
    QList<Entry> m_entries;
};
