#pragma once

// The items a search found, in their order: the stored records themselves rather than copies. It holds
// the stored lists they belong to, so the records stay valid after the store has moved on.

#include "model/catalogue_records.h"
#include "store/box_value.h"

#include <QList>

#include <iterator>

class ItemMatches
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ItemModel;
        using difference_type = qsizetype;
        using pointer = const ItemModel*;
        using reference = const ItemModel&;

        const_iterator() = default;
        explicit const_iterator(const ItemModel* const* at)
            : m_at(at)
        {
        }
        reference operator*() const { return **m_at; }
        pointer operator->() const { return *m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        const ItemModel* const* m_at = nullptr;
    };

    ItemMatches() = default;
    // items point into the records that holders keep alive.
    ItemMatches(QList<const ItemModel*> items, QList<BoxValue> holders)
        : m_items(std::move(items))
        , m_holders(std::move(holders))
    {
    }

    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const ItemModel& operator[](qsizetype i) const { return *m_items[i]; }
    const ItemModel& first() const { return *m_items.first(); }
    // The item at i, or an empty one when there is none.
    ItemModel value(qsizetype i) const { return i >= 0 && i < m_items.size() ? *m_items[i] : ItemModel(); }
    void clear()
    {
        m_items.clear();
        m_holders.clear();
    }

    const_iterator begin() const { return const_iterator(m_items.constData()); }
    const_iterator end() const { return const_iterator(m_items.constData() + m_items.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    QList<const ItemModel*> m_items;
    QList<BoxValue> m_holders;
};
