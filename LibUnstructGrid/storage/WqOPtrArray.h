#pragma once
// Pointer arrays of the grid library. WqOArray is the storage (items, count, capacity, grow
// step); WqAEX adds ownership of the items by policy: WqANRC items are deleted, WqARC items are
// reference counted (a reference is taken when stored and released when dropped). WqAIP adds
// nothing; WqAINP keeps an index from item id to position.
//
// The reported capacity follows the family's growth rule (the larger of the needed size and
// capacity + step, the step being the fixed grow step or count / 8 clamped to [4, 1024]); the
// storage behind it grows geometrically so that appending n items costs O(n) in total.

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <type_traits>

template <class T>
class WqOArray {
    static_assert(std::is_pointer<T>::value, "WqOArray holds item pointers");

public:
    WqOArray() = default;
    ~WqOArray() { std::free(m_items); }
    WqOArray(const WqOArray&) = delete;
    WqOArray& operator=(const WqOArray&) = delete;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetGrowStep() const { return m_growStep; }
    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }
    // Unchecked access (index below the count).
    T& operator[](int index) { return m_items[index]; }
    const T& operator[](int index) const { return m_items[index]; }
    // Checked access: null outside [0, count).
    T GetAt(int index) const
    {
        return (index >= 0 && index < m_count) ? m_items[index] : nullptr;
    }
    // The first position holding item, or -1.
    int Find(const T item) const
    {
        for (int i = 0; i < m_count; ++i)
            if (m_items[i] == item)
                return i;
        return -1;
    }

    // Sets the count to n (step != -1 becomes the stored grow step). New slots are null;
    // shrinking does not dispose of the dropped items. False only when memory is short or n
    // is negative (the array is then unchanged).
    bool resize(int n, int step = -1)
    {
        if (n < 0)
            return false;
        if (step != -1)
            m_growStep = step;
        if (n == 0) {
            std::free(m_items);
            m_items = nullptr;
            m_count = m_capacity = m_slots = 0;
            return true;
        }
        if (!m_items) {
            T* p = static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
            if (!p)
                return false;
            m_items = p;
            m_capacity = m_slots = n;
        } else if (m_capacity < n) {
            int s = m_growStep;
            if (s <= 0) {
                s = m_count / 8;
                if (s < 4)
                    s = 4;
                if (s > 1024)
                    s = 1024;
            }
            long long newCapacity = static_cast<long long>(m_capacity) + s;
            if (newCapacity < n)
                newCapacity = n;
            if (newCapacity > INT_MAX)
                newCapacity = INT_MAX;
            if (newCapacity > m_slots) {
                long long slots = static_cast<long long>(m_slots) + m_slots / 2;
                if (slots < newCapacity)
                    slots = newCapacity;
                if (slots > INT_MAX)
                    slots = INT_MAX;
                T* p = static_cast<T*>(std::calloc(static_cast<size_t>(slots), sizeof(T)));
                if (!p && slots > newCapacity) {
                    slots = newCapacity;
                    p = static_cast<T*>(std::calloc(static_cast<size_t>(slots), sizeof(T)));
                }
                if (!p)
                    return false;
                if (m_count > 0)
                    std::memcpy(static_cast<void*>(p), static_cast<const void*>(m_items),
                                sizeof(T) * static_cast<size_t>(m_count));
                std::free(m_items);
                m_items = p;
                m_slots = static_cast<int>(slots);
            } else {
                ClearSlots(m_count, static_cast<int>(newCapacity));
            }
            m_capacity = static_cast<int>(newCapacity);
        }
        if (n > m_count)
            ClearSlots(m_count, n);
        m_count = n;
        return true;
    }

protected:
    void ClearSlots(int from, int to)
    {
        if (to > from)
            std::memset(static_cast<void*>(m_items + from), 0, sizeof(T) * static_cast<size_t>(to - from));
    }

    T* m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_growStep = 0;  // 0: automatic
    int m_slots = 0;     // slots of storage (>= capacity)
};

// Item policies.
struct WqANRC {  // owned items, deleted when dropped
    template <class P>
    static void Acquire(P) {}
    template <class P>
    static void Dispose(P item) { delete item; }
};
struct WqARC {  // reference-counted items
    template <class P>
    static void Acquire(P item)
    {
        if (item)
            item->AddRef();
    }
    template <class P>
    static void Dispose(P item)
    {
        if (item)
            item->Release();
    }
};
// Parent policies: items without parent (with the dummy parent type), or items that belong to
// a parent object whose (uncounted) pointer the array keeps.
struct WqADP {};
struct WqANP {};
struct WqAP {};

template <class T, class ItemPolicy, class Parent = WqADP, class ParentPolicy = WqANP>
class WqAEX : public WqOArray<T> {
    using Base = WqOArray<T>;

public:
    WqAEX() = default;
    virtual ~WqAEX()
    {
        DeleteItemsFrom(0, -1);
        std::free(this->m_items);
        this->m_items = nullptr;
    }

    void SetParent(Parent* parent) { m_parent = parent; }
    Parent* GetParent() const { return m_parent; }

    // Appends item; its index, or -1 when the array cannot grow (then no reference is taken
    // and the item is not stored).
    int Add(T item)
    {
        const int index = this->m_count;
        if (!this->resize(index + 1))
            return -1;
        ItemPolicy::Acquire(item);
        this->m_items[index] = item;
        return index;
    }

    // Inserts item at index (0 <= index <= count), moving the later items up; -1 on failure.
    int InsertAt(int index, T item)
    {
        if (index < 0 || index > this->m_count)
            return -1;
        const int n = this->m_count;
        if (!this->resize(n + 1))
            return -1;
        std::memmove(static_cast<void*>(this->m_items + index + 1),
                     static_cast<const void*>(this->m_items + index), sizeof(T) * static_cast<size_t>(n - index));
        ItemPolicy::Acquire(item);
        this->m_items[index] = item;
        return index;
    }

    // Replaces the item at index (disposing of the previous one); false outside [0, count).
    bool SetAt(int index, T item)
    {
        if (index < 0 || index >= this->m_count)
            return false;
        ItemPolicy::Acquire(item);
        T old = this->m_items[index];
        this->m_items[index] = item;
        if (old)
            ItemPolicy::Dispose(old);
        return true;
    }

    // Removes the item at index, disposing of it, and moves the later items down.
    bool RemoveAt(int index)
    {
        if (index < 0 || index >= this->m_count)
            return false;
        T old = this->m_items[index];
        std::memmove(static_cast<void*>(this->m_items + index),
                     static_cast<const void*>(this->m_items + index + 1),
                     sizeof(T) * static_cast<size_t>(this->m_count - index - 1));
        this->m_items[--this->m_count] = nullptr;
        if (old)
            ItemPolicy::Dispose(old);
        return true;
    }

    // Disposes of every non-null item from start to the end, then resizes to start.
    void DeleteItemsFrom(int start, int step = -1)
    {
        if (start < 0)
            start = 0;
        for (int i = start; i < this->m_count; ++i) {
            T item = this->m_items[i];
            this->m_items[i] = nullptr;
            if (item)
                ItemPolicy::Dispose(item);
        }
        if (start < this->m_count || step != -1)
            this->resize(start < this->m_count ? start : this->m_count, step);
    }

protected:
    Parent* m_parent = nullptr;
};

template <class T, class ItemPolicy, class Parent = WqADP, class ParentPolicy = WqANP>
class WqAIP : public WqAEX<T, ItemPolicy, Parent, ParentPolicy> {
};

namespace wq_ptr_array_detail {
template <class Item>
auto ItemId(const Item* item, int) -> decltype(static_cast<int>(item->GetID()))
{
    return static_cast<int>(item->GetID());
}
template <class Item>
auto ItemId(const Item* item, long) -> decltype(static_cast<int>(item->GetId()))
{
    return static_cast<int>(item->GetId());
}
} // namespace wq_ptr_array_detail

// The id of an item for WqAINP's index: the item's GetID() (or GetId()) unless specialised.
template <class Item>
struct WqAINPItemId {
    static int Get(const Item* item) { return wq_ptr_array_detail::ItemId(item, 0); }
};

template <class T, class ItemPolicy, class Parent = WqADP, class ParentPolicy = WqANP>
class WqAINP : public WqAIP<T, ItemPolicy, Parent, ParentPolicy> {
    using Base = WqAIP<T, ItemPolicy, Parent, ParentPolicy>;
    using Item = typename std::remove_pointer<T>::type;

public:
    // Appends item and records id -> position (a later item with the same id overwrites the
    // entry).
    int Add(T item)
    {
        const int index = Base::Add(item);
        if (index >= 0 && item) {
            try {
                m_idIndex[WqAINPItemId<Item>::Get(item)] = index;
            } catch (const std::bad_alloc&) {
                // The item stays stored; it is only not found by id.
            }
        }
        return index;
    }
    int InsertAt(int index, T item)
    {
        const int r = Base::InsertAt(index, item);
        if (r >= 0)
            RebuildIdIndex();
        return r;
    }
    bool SetAt(int index, T item)
    {
        const bool r = Base::SetAt(index, item);
        if (r)
            RebuildIdIndex();
        return r;
    }
    bool RemoveAt(int index)
    {
        const bool r = Base::RemoveAt(index);
        if (r)
            RebuildIdIndex();
        return r;
    }
    void DeleteItemsFrom(int start, int step = -1)
    {
        Base::DeleteItemsFrom(start, step);
        for (auto it = m_idIndex.begin(); it != m_idIndex.end();)
            it = it->second >= this->m_count ? m_idIndex.erase(it) : std::next(it);
    }

    // The position of the item with the id, or -1.
    int GetIndexOfID(int id) const
    {
        auto it = m_idIndex.find(id);
        return it == m_idIndex.end() ? -1 : it->second;
    }
    T FindID(int id) const { return this->GetAt(GetIndexOfID(id)); }

    void RebuildIdIndex()
    {
        m_idIndex.clear();
        try {
            for (int i = 0; i < this->m_count; ++i)
                if (this->m_items[i])
                    m_idIndex[WqAINPItemId<Item>::Get(this->m_items[i])] = i;
        } catch (const std::bad_alloc&) {
            m_idIndex.clear();
        }
    }

protected:
    std::map<int, int> m_idIndex;
};

template <class Item>
class WqTemplateINPArray_NRP : public WqAINP<Item*, WqANRC, WqADP, WqANP> {
};
template <class Item, class ItemPolicy>
class WqTemplateINPArray_NP : public WqAINP<Item*, ItemPolicy, WqADP, WqANP> {
};
template <class Item>
class WqTemplateIPArray_NRP : public WqAIP<Item*, WqANRC, WqADP, WqANP> {
};
template <class Item, class ItemPolicy>
class WqTemplateIPArray_NP : public WqAIP<Item*, ItemPolicy, WqADP, WqANP> {
};
