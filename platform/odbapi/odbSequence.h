#pragma once
// Sequences (indexed from 0) and repositories (keyed by name, iterated in the order their
// entries were made) of the output-database API. A missing index or key throws nex_Exception.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/odbapi/odbException.h"

namespace odbapi {
namespace detail {
class Builder;
[[noreturn]] void throwIndexOutOfRange(int index, int size);
[[noreturn]] void throwKeyNotFound(const char* kind, const odb_String& key);
} // namespace detail
} // namespace odbapi

template <class T>
class odb_Sequence
{
public:
    odb_Sequence() = default;

    int size() const { return static_cast<int>(m_items.size()); }
    const T& operator[](int index) const { return at(index); }
    const T& get(int index) const { return at(index); }
    const T& constGet(int index) const { return at(index); }
    void append(const T& item) { m_items.push_back(item); }
    // Index of the first item equal to `item`; size() when there is none.
    int findFirst(const T& item) const
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
        {
            if (m_items[i] == item)
                return static_cast<int>(i);
        }
        return size();
    }
    bool isMember(const T& item) const { return findFirst(item) != size(); }

private:
    friend class odbapi::detail::Builder;

    const T& at(int index) const
    {
        if (index < 0 || index >= size())
            odbapi::detail::throwIndexOutOfRange(index, size());
        return m_items[static_cast<std::size_t>(index)];
    }

    std::vector<T> m_items;
};

typedef odb_Sequence<odb_String> odb_SequenceString;
typedef odb_Sequence<int> odb_SequenceInt;
typedef odb_Sequence<float> odb_SequenceFloat;
typedef odb_Sequence<odb_SequenceInt> odb_SequenceSequenceInt;
typedef odb_Sequence<odb_SequenceFloat> odb_SequenceSequenceFloat;

template <class T>
class odb_RepositoryIT;

template <class T>
class odb_Repository
{
public:
    explicit odb_Repository(const char* kind = "entry") : m_kind(kind) {}

    int size() const { return static_cast<int>(m_items.size()); }
    bool isMember(const odb_String& key) const { return m_index.count(key.cStr()) != 0; }
    const T& operator[](const odb_String& key) const { return get(key); }
    const T& constGet(const odb_String& key) const { return get(key); }
    const T& get(const odb_String& key) const
    {
        const auto found = m_index.find(key.cStr());
        if (found == m_index.end())
            odbapi::detail::throwKeyNotFound(m_kind, key);
        return m_items[static_cast<std::size_t>(found->second)].second;
    }
    // The keys in iteration order.
    odb_SequenceString keys() const
    {
        odb_SequenceString result;
        for (const auto& item : m_items)
            result.append(item.first);
        return result;
    }

private:
    friend class odb_RepositoryIT<T>;
    friend class odbapi::detail::Builder;

    // False (and nothing added) when the key is taken.
    bool insert(const odb_String& key, const T& value)
    {
        if (!m_index.emplace(key.cStr(), static_cast<int>(m_items.size())).second)
            return false;
        m_items.emplace_back(key, value);
        return true;
    }
    // Gives an entry a new value in place (references to it stay valid); adds it when absent.
    void replace(const odb_String& key, const T& value)
    {
        const auto found = m_index.find(key.cStr());
        if (found == m_index.end())
            insert(key, value);
        else
            m_items[static_cast<std::size_t>(found->second)].second = value;
    }

    const char* m_kind;
    std::vector<std::pair<odb_String, T>> m_items;
    std::unordered_map<std::string, int> m_index;
};

// Walks a repository: for (it.first(); !it.isDone(); it.next()) ... currentKey(), currentValue().
template <class T>
class odb_RepositoryIT
{
public:
    explicit odb_RepositoryIT(const odb_Repository<T>& repository) : m_repository(&repository) {}

    void first() { m_position = 0; }
    bool isDone() const { return m_position >= m_repository->m_items.size(); }
    void next()
    {
        if (!isDone())
            ++m_position;
    }
    const odb_String& currentKey() const { return current().first; }
    const T& currentValue() const { return current().second; }

private:
    const std::pair<odb_String, T>& current() const
    {
        if (isDone())
            odbapi::detail::throwIndexOutOfRange(static_cast<int>(m_position), m_repository->size());
        return m_repository->m_items[m_position];
    }

    const odb_Repository<T>* m_repository;
    std::size_t m_position = 0;
};

// The same walk under the names of the API's B-tree iterator: First(), Next(), isDone(), key(),
// value().
template <class K, class V>
class cow_BtreeIterator
{
public:
    explicit cow_BtreeIterator(const odb_Repository<V>& repository) : m_it(repository) {}

    void First() { m_it.first(); }
    void Next() { m_it.next(); }
    bool isDone() const { return m_it.isDone(); }
    const K& key() const { return m_it.currentKey(); }
    const V& value() const { return m_it.currentValue(); }

private:
    odb_RepositoryIT<V> m_it;
};
