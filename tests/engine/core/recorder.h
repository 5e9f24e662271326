/*
 * Turns hook calls into text that a test can compare. Each Recorder puts its id in front of the
 * hook's name, as in "a.enabled", and appends it to the Journal, so several recorders sharing one
 * journal show their relative order.
 */
#pragma once
// A component that writes every hook it receives into a shared journal.
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace test {

struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    int count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += (l == s);
        return n;
    }
    // Gives the first match, or -1 if there is none, which sorts before any real index.
    int indexOf(const std::string& s) const {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == s) return static_cast<int>(i);
        return -1;
    }
};

class Recorder : public engine::Component {
public:
    // Only a reference to the journal is kept, and onDestroyed() still writes to it, so the
    // journal must outlive the component.
    Recorder(Journal& j, std::string id) : j_(j), id_(std::move(id)) {}
    std::string id() const { return id_; }

protected:
    void onCreated() override { j_.add(id_ + ".created"); }
    void onEnabled() override { j_.add(id_ + ".enabled"); }
    void onDisabled() override { j_.add(id_ + ".disabled"); }
    void onFirstFrame() override { j_.add(id_ + ".first"); }
    void onFrame() override { j_.add(id_ + ".frame"); }
    void onLateFrame() override { j_.add(id_ + ".late"); }
    void onFocusChanged(bool f) override { j_.add(id_ + (f ? ".focus" : ".blur")); }
    void onDestroyed() override { j_.add(id_ + ".destroyed"); }

private:
    Journal& j_;
    std::string id_;
};

}  // namespace test
