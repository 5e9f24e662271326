/*
 * Files each mesh renderer's slot in a bin and lists, every frame, those near enough to look at.
 * Calls between frames mostly just put a slot in the pending bin. gather then takes in the world's
 * moves and the edited meshes and materials, examines what is pending, measures the moving ones
 * again, and collects the always and moving bins and the cells in reach. An entry's bin and
 * position point into that bin's member list, so both must change together, and slots must stay in
 * step with the render world's list.
 */
#include "engine/render/mesh_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {
// The slot value of a renderer that is not filed.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The one number whose change calls for filing again: a mesh's radius, or whether a material takes
// fog.
float valueOf(const Mesh& m) { return m.boundingRadius(); }
float valueOf(const Material& m) { return m.fog ? 1.0f : 0.0f; }

// Lists each distinct mesh or material once, by address. The weak pointer does not keep it alive,
// and shows when a known address belongs to something new.
template <class Parts, class P>
void use(Parts& parts, const P& p) {
    auto it = parts.where.find(p.get());
    if (it != parts.where.end()) {
        auto& part = parts.list[it->second];
        if (!part.ptr.expired()) return;
        part = {p, p.get(), valueOf(*p)};  // a new one where a freed one was
        return;
    }
    parts.where.emplace(p.get(), parts.list.size());
    parts.list.push_back({p, p.get(), valueOf(*p)});
}
}  // namespace

// Starts with the four fixed bins; cells are appended after them. The world must outlive the
// index, whose destructor turns the tracking off again.
MeshIndex::MeshIndex(World& world) : world_(world), bins_(kFirstCell) {
    world_.trackMovesForRender(true);
    moves_.reserve(1024);
}

MeshIndex::~MeshIndex() { world_.trackMovesForRender(false); }

void MeshIndex::reserve() {
    if (entries_.capacity() <= reserved_) return;
    reserved_ = entries_.capacity();
    // Any fixed bin may come to hold every slot, so each gets room for all and moving slots
    // between them allocates nothing.
    for (std::uint32_t b = 0; b < kFirstCell; ++b) bins_[b].members.reserve(reserved_);
    marks_.reserve(reserved_ / 64 + 1);
}

void MeshIndex::added(std::uint32_t slot) {
    if (slot != entries_.size()) return;  // not the render world's next slot: ignored
    Entry e;
    e.bin = kPending;
    e.pos = static_cast<std::uint32_t>(bins_[kPending].members.size());
    entries_.push_back(e);
    bins_[kPending].members.push_back(slot);
    reserve();
}

// Out of its bin's list (the bin's last member takes its place there).
void MeshIndex::takeOut(const Entry& e) {
    // Taking position 0 out of 5, 8, 9 leaves 9, 8, with entry 9 now at position 0. The taken
    // entry's own bin and position are left stale: the caller sets them or drops the entry.
    auto& from = bins_[e.bin].members;
    const std::uint32_t last = from.back();
    from[e.pos] = last;
    entries_[last].pos = e.pos;
    from.pop_back();
    if (from.empty()) bins_[e.bin].maxRadius = 0.0f;
}

void MeshIndex::moveTo(std::uint32_t slot, std::uint32_t bin) {
    Entry& e = entries_[slot];
    if (e.bin != bin) {
        takeOut(e);
        auto& to = bins_[bin].members;
        e.bin = bin;
        e.pos = static_cast<std::uint32_t>(to.size());
        to.push_back(slot);
    }
    if (bin < kFirstCell) return;
    // The cell's bound takes this one in (a bound only grows until its cell empties).
    Bin& cell = bins_[bin];
    // The sole member starts the bound afresh, dropping what earlier members left in it.
    if (cell.members.size() == 1) {
        cell.lo = cell.hi = e.center;
        cell.maxRadius = e.radius;
    } else {
        cell.lo = glm::min(cell.lo, e.center);
        cell.hi = glm::max(cell.hi, e.center);
        cell.maxRadius = std::max(cell.maxRadius, e.radius);
    }
}

void MeshIndex::removed(std::uint32_t slot, std::uint32_t last) {
    if (slot >= entries_.size() || last != entries_.size() - 1) return;
    // Must come before the copy below, as it may change the last entry's position. That entry then
    // takes over the freed slot, and its bin's list is made to name the new number.
    takeOut(entries_[slot]);
    if (slot != last) {
        entries_[slot] = entries_[last];
        bins_[entries_[slot].bin].members[entries_[slot].pos] = slot;
    }
    entries_.pop_back();
}

void MeshIndex::partSet(std::uint32_t slot) {
    if (slot >= entries_.size()) return;
    Entry& e = entries_[slot];
    if (e.bin == kMoving)
        e.still = 0;  // read afresh when it settles
    else
        moveTo(slot, kPending);
}

MeshIndex::Place MeshIndex::placeOf(std::uint32_t slot) const {
    switch (entries_.at(slot).bin) {
        case kPending: return Place::Pending;
        case kAlways: return Place::Always;
        case kMoving: return Place::Moving;
        case kParked: return Place::Parked;
        default: return Place::Cell;
    }
}

bool MeshIndex::measure(MeshRenderer& r, glm::vec3& center, float& radius) {
    if (!r.mesh || !r.material) return false;
    const SceneObject& o = r.object();
    // A sleeping ancestor counts as well. This comes before worldMatrix, since reading the pose
    // would wake the motion.
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->asleep()) return false;
    // As the renderer works it out.
    const glm::mat4 model = o.worldMatrix();
    center = glm::vec3(model[3]);
    // The longest axis counts: scaled by (1, 3, 2), a mesh of radius 0.5 gets 1.5.
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2]))});
    radius = r.mesh->boundingRadius() * scale;
    return true;
}

std::uint32_t MeshIndex::cellFor(glm::vec3 center) {
    constexpr float kLimit = 1e7f;  // farther out (or not finite) has no cell
    // Written as a negation so that NaN, which fails every comparison, is caught too. The limit
    // also keeps the casts below within range.
    if (!(std::abs(center.x) < kLimit && std::abs(center.z) < kLimit)) return kAlways;
    // Rounds down rather than towards zero, so x = -5 falls in cell -1 and not in cell 0 with x =
    // 5.
    const auto ix = static_cast<std::int32_t>(std::floor(center.x / kCellSize));
    const auto iz = static_cast<std::int32_t>(std::floor(center.z / kCellSize));
    // Casting to 32 unsigned bits first stops a negative iz from spreading its sign over the half
    // that holds ix.
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
                              static_cast<std::uint32_t>(iz);
    // The new bin's number is the current count. Cells stay even when empty, so these numbers
    // remain valid.
    auto [it, made] = cells_.try_emplace(key, static_cast<std::uint32_t>(bins_.size()));
    if (made) {
        bins_.emplace_back();
        bins_.back().members.reserve(16);
    }
    return it->second;
}

std::uint32_t MeshIndex::examine(std::uint32_t slot, MeshRenderer& r) {
    Entry& e = entries_[slot];
    e.mesh = r.mesh.get();
    e.material = r.material.get();
    // Listed before measuring, so edits to the parts of a parked renderer are noticed as well.
    if (r.mesh) use(meshes_, r.mesh.ptr());
    if (r.material) use(materials_, r.material.ptr());
    glm::vec3 center;
    float radius;
    if (!measure(r, center, radius)) return kParked;
    e.center = center;
    e.radius = radius;
    // The negated test sends a NaN radius to the always bin too.
    if (!r.material->fog || !(radius <= kWideRadius)) return kAlways;
    return cellFor(center);
}

void MeshIndex::noteMoved(const SceneObject& o, const std::vector<MeshRenderer*>& renderers) {
    for (const auto& c : o.components()) {
        auto* r = dynamic_cast<MeshRenderer*>(c.get());
        // Only a renderer found in the given list at its own slot is touched.
        if (!r || r->slot_ == kNone || r->slot_ >= entries_.size() || renderers[r->slot_] != r) continue;
        const auto slot = static_cast<std::uint32_t>(r->slot_);
        Entry& e = entries_[slot];
        e.moved = true;
        if (e.bin == kMoving)
            e.still = 0;
        else
            moveTo(slot, kPending);
    }
    // Children move with their parent, so the whole subtree is noted.
    for (const SceneObject* child : o.children()) noteMoved(*child, renderers);
}

void MeshIndex::takeMoves(const std::vector<MeshRenderer*>& renderers) {
    world_.takeMovesForRender(moves_);
    for (const auto& h : moves_)
        if (const SceneObject* o = h.get()) noteMoved(*o, renderers);
    moves_.clear();
}

// A mesh or material edited in place: everything filed with it is read again.
void MeshIndex::checkParts() {
    auto check = [this](auto& parts, auto field) {
        // Runs backwards, so the last part moved into a gap has already been checked.
        for (std::size_t i = parts.list.size(); i-- > 0;) {
            auto& part = parts.list[i];
            auto p = part.ptr.lock();
            if (!p) {
                parts.where.erase(part.raw);
                if (i + 1 != parts.list.size()) {
                    part = std::move(parts.list.back());
                    parts.where[part.raw] = i;
                }
                parts.list.pop_back();
                continue;
            }
            const float now = valueOf(*p);
            if (now == part.value) continue;
            part.value = now;
            // Entries are walked only when a value has changed, so an unedited part costs one
            // comparison.
            for (std::uint32_t slot = 0; slot < entries_.size(); ++slot)
                if (entries_[slot].*field == part.raw && entries_[slot].bin != kPending) moveTo(slot, kPending);
        }
    };
    check(meshes_, &Entry::mesh);
    check(materials_, &Entry::material);
}

int MeshIndex::gather(const std::vector<MeshRenderer*>& renderers, glm::vec3 eye, float farDistance,
                      std::vector<MeshRenderer*>& out) {
    out.clear();
    if (renderers.size() != entries_.size()) {  // out of step (never expected): look at all
        out.assign(renderers.begin(), renderers.end());
        return 0;
    }
    ++frame_;
    takeMoves(renderers);
    checkParts();
    // (Filing may add a cell, which moves the bins: no reference to one is kept across it.)
    while (!bins_[kPending].members.empty()) {
        // examine never answers pending, so each pass shortens this list and the loop ends.
        const std::uint32_t slot = bins_[kPending].members.back();
        Entry& e = entries_[slot];
        std::uint32_t to = examine(slot, *renderers[slot]);
        if (e.moved) {
            // Filed again where it is now; moved again soon after, it is looked at every
            // frame until it keeps still.
            if (to != kParked && frame_ - e.movedAt <= kSettleFrames) {
                to = kMoving;
                e.still = 0;
            }
            // Listed at frame 100 and again at 120, it becomes moving; had the second time been
            // 131, 31 frames on, it would just be filed again.
            e.movedAt = frame_;
        }
        e.moved = false;
        moveTo(slot, to);
    }
    // Backwards, because moveTo fills the gap with the list's last member, which has been handled
    // already.
    for (std::size_t i = bins_[kMoving].members.size(); i-- > 0;) {
        const std::uint32_t slot = bins_[kMoving].members[i];
        Entry& e = entries_[slot];
        MeshRenderer& r = *renderers[slot];
        glm::vec3 center;
        float radius;
        if (!measure(r, center, radius)) {
            moveTo(slot, kParked);
        } else if (center != e.center || radius != e.radius) {
            e.center = center;
            e.radius = radius;
            e.still = 0;
        } else if (++e.still >= kSettleFrames) {
            moveTo(slot, examine(slot, r));
        }
    }

    marks_.assign(entries_.size() / 64 + 1, 0);
    auto mark = [this](const Bin& b) {
        // One bit per slot: slot 70 is bit 6 of word 1.
        for (std::uint32_t slot : b.members) marks_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    };
    mark(bins_[kAlways]);
    mark(bins_[kMoving]);
    // A cell is skipped when the nearest point of its box of centres, less its largest radius,
    // lies beyond the distance (with half a metre to spare for rounding).
    const float beyond = farDistance + 0.5f + farDistance * 1e-4f;
    int skipped = 0;
    for (std::size_t b = kFirstCell; b < bins_.size(); ++b) {
        const Bin& cell = bins_[b];
        if (cell.members.empty()) continue;
        // Per axis, the distance from the eye to the box, or 0 within it: for a box from 64 to 90,
        // an eye at 10 gives 54 and one at 100 gives 10.
        const glm::vec3 gap = glm::max(glm::max(cell.lo - eye, eye - cell.hi), glm::vec3(0.0f));
        // At distance 150 the limit is 150.515: a cell with gap 160 is skipped at largest radius 5
        // (155) but kept at 12 (148).
        if (glm::length(gap) - cell.maxRadius > beyond) {
            skipped += static_cast<int>(cell.members.size());
            continue;
        }
        mark(cell);
    }
    // Reading the bits from lowest to highest restores slot order whatever bins the slots came
    // from; bits & (bits - 1) clears the one just read.
    for (std::size_t w = 0; w < marks_.size(); ++w)
        for (std::uint64_t bits = marks_[w]; bits; bits &= bits - 1)
            out.push_back(renderers[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    return skipped;
}

}  // namespace engine
