#pragma once
// Lifetimes of model objects. Owners hold their children in owned lists; anything else (tree nodes, tabs,
// scripts) keeps a TKvHandle, which answers nullptr once the object is gone instead of dangling.
#include "base/TextUtil.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TKvObject {
public:
    TKvObject() = default;
    TKvObject(const TKvObject &) = delete;
    TKvObject &operator=(const TKvObject &) = delete;

    // Made when first asked for (on the main thread, as handles are): most objects never get a handle.
    std::weak_ptr<void> AliveToken() const
    {
        if (!FAlive)
            FAlive = std::make_shared<char>(0);
        return FAlive;
    }

private:
    mutable std::shared_ptr<char> FAlive;
};

// A weak reference to a model object. Main thread only: nothing stops the owner freeing the object
// between Get() and its use on another thread.
template <class T> class TKvHandle {
public:
    TKvHandle() = default;
    TKvHandle(T *object) : FObject(object)
    {
        if (object)
            FAlive = object->AliveToken();
    }
    T *Get() const { return FAlive.expired() ? nullptr : FObject; }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T *FObject = nullptr;
    std::weak_ptr<void> FAlive;
};

// A list of owned objects under text keys (ASCII case ignored; one key may appear twice), in insertion
// order. Clearing frees the objects last first.
template <class T> class TKvOwnedList {
public:
    TKvOwnedList() = default;
    TKvOwnedList(const TKvOwnedList &) = delete;
    TKvOwnedList &operator=(const TKvOwnedList &) = delete;
    ~TKvOwnedList() { Clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    T *Items(int i) const { return i >= 0 && i < Count() ? FItems[static_cast<size_t>(i)].second.get() : nullptr; }
    const std::string &Keys(int i) const { return FItems.at(static_cast<size_t>(i)).first; }

    T *Add(const std::string &key, std::unique_ptr<T> object)
    {
        T *raw = object.get();
        FItems.emplace_back(key, std::move(object));
        return raw;
    }
    int IndexOf(const std::string &key) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (SameTextAscii(FItems[i].first, key))
                return static_cast<int>(i);
        return -1;
    }
    int IndexOfObject(const T *object) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].second.get() == object)
                return static_cast<int>(i);
        return -1;
    }
    T *Find(const std::string &key) const { return Items(IndexOf(key)); }
    // Takes the object out of the list; the caller then owns it (nullptr when absent).
    std::unique_ptr<T> Extract(const T *object)
    {
        const int i = IndexOfObject(object);
        if (i < 0)
            return nullptr;
        std::unique_ptr<T> r = std::move(FItems[static_cast<size_t>(i)].second);
        FItems.erase(FItems.begin() + i);
        return r;
    }
    void Rekey(const T *object, const std::string &key)
    {
        const int i = IndexOfObject(object);
        if (i >= 0)
            FItems[static_cast<size_t>(i)].first = key;
    }
    void Clear()
    {
        while (!FItems.empty()) {
            // Unlink first, so that the list never shows an object that is being destroyed.
            std::unique_ptr<T> last = std::move(FItems.back().second);
            FItems.pop_back();
        }
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<T>>> FItems;
};
