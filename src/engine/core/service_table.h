#pragma once
// The services one world runs with: the settings store, the device and app services, the ad
// networks, the remote settings client, the game's managers' singleton slots... each kept under
// the type it is asked for by (usually an interface), owned by the table, and destroyed in the
// reverse of the order it was provided when the table ends. A service that runs threads joins
// them in its destructor, so that order is also the order the threads end in.
//
// Nothing here is process-wide: two worlds in one process have two tables and share nothing.
// Main thread only.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/type_name.h"

namespace engine {

// Asked for a service the world was not given.
class MissingServiceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ServiceTable {
public:
    ServiceTable() = default;
    ServiceTable(const ServiceTable&) = delete;
    ServiceTable& operator=(const ServiceTable&) = delete;
    ~ServiceTable() { clear(); }

    // Keeps `service` as the one T of this table. One already there is destroyed first (a test
    // swapping the haptics for a recording one); returns the new one.
    template <class T>
    T& provide(std::unique_ptr<T> service) {
        if (!service) throw std::invalid_argument("provide: an empty " + readableTypeName(typeid(T)));
        T* raw = service.get();
        return keep<T>(std::move(service), raw);
    }
    // Keeps `service` as the one T of this table without owning it: it must outlive the table
    // (a test's store that several worlds in turn use, a tape the runtime keeps).
    template <class T>
    T& lend(T& service) {
        return keep<T>(nullptr, &service);
    }

    // The T provided, or nullptr.
    template <class T>
    T* find() const {
        auto it = index_.find(std::type_index(typeid(T)));
        return it == index_.end() ? nullptr : static_cast<Holder<T>*>(it->second)->get();
    }
    // The T provided; throws MissingServiceError naming the type when there is none.
    template <class T>
    T& get() const {
        if (T* t = find<T>()) return *t;
        throw MissingServiceError("no " + readableTypeName(typeid(T)) + " service in this world");
    }
    // The T provided, or a new Fallback (made with `args`) provided now and kept from then on:
    // for services with a do-nothing stand-in, and for slots made on first use.
    template <class T, class Fallback = T, class... A>
    T& getOr(A&&... args) {
        if (T* t = find<T>()) return *t;
        return provide<T>(std::make_unique<Fallback>(std::forward<A>(args)...));
    }
    template <class T>
    bool has() const {
        return find<T>() != nullptr;
    }
    // Takes the T out of the table (ownership back to the caller), or nullptr (also for a lent one).
    template <class T>
    std::unique_ptr<T> withdraw() {
        Entry* e = withdrawEntry(typeid(T), /*destroy=*/false);
        if (!e) return nullptr;
        auto* h = static_cast<Holder<T>*>(e);
        auto out = std::move(h->value);
        delete h;
        return out;
    }

    // Destroys every service, the newest first.
    void clear() {
        while (!entries_.empty()) {
            auto last = std::move(entries_.back());
            entries_.pop_back();
            for (auto it = index_.begin(); it != index_.end(); ++it)
                if (it->second == last.get()) {
                    index_.erase(it);
                    break;
                }
            last.reset();
        }
        index_.clear();
    }
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        virtual ~Entry() = default;
    };
    template <class T>
    struct Holder final : Entry {
        Holder(std::unique_ptr<T> v, T* at) : value(std::move(v)), ptr(at) {}
        T* get() const { return ptr; }
        std::unique_ptr<T> value;  // empty for a lent service
        T* ptr;
    };

    // Files `at` (owned through `owned` when that is set) as the table's T, replacing any other.
    template <class T>
    T& keep(std::unique_ptr<T> owned, T* at) {
        withdrawEntry(typeid(T));
        entries_.push_back(std::make_unique<Holder<T>>(std::move(owned), at));
        index_[std::type_index(typeid(T))] = entries_.back().get();
        return *at;
    }

    // Removes the entry kept for `type`; destroys it, or hands it back released.
    Entry* withdrawEntry(const std::type_info& type, bool destroy = true) {
        auto it = index_.find(std::type_index(type));
        if (it == index_.end()) return nullptr;
        Entry* e = it->second;
        index_.erase(it);
        for (auto i = entries_.begin(); i != entries_.end(); ++i)
            if (i->get() == e) {
                Entry* raw = i->release();
                entries_.erase(i);
                if (destroy) {
                    delete raw;
                    return nullptr;
                }
                return raw;
            }
        return nullptr;
    }

    std::vector<std::unique_ptr<Entry>> entries_;  // in the order provided
    std::unordered_map<std::type_index, Entry*> index_;
};

}  // namespace engine
