/*
 * Runs the game loop and owns what lives in it: objects and their components, timed routines,
 * registered scenes and the back end. Tick takes input first, then runs one or more simulation
 * steps (Start, Update, routines, freeing), and then swaps scenes and draws. Destroying and scene
 * loading are two-stage: a call only marks or records, and FlushDestroyed or ApplyPendingScene
 * does the work once no component or routine of the step is running. New objects go into objects_,
 * which owns them, while the root, update and start lists only refer to them and must be cleaned
 * when something is freed. Templates share objects_ but stay out of the roots and are not awoken.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <unordered_set>

#include "platform/Assert.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/EventSystem.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace ml {

// Counts simulation steps, not ticks: a tick in which the step source runs three steps advances it
// by three.
uint64_t CurrentFrameForRoutines() {
    return Time::frameCount;
}
double CurrentGameTimeForRoutines() {
    return Time::time;
}

void Routine::promise_type::unhandled_exception() {
    failed = true;
    try {
        // Rethrows the exception being handled, only to learn its type. Both handlers swallow it,
        // so a failing routine does not break the frame that resumed it.
        throw;
    } catch (const std::exception& e) {
        Log::Warning(std::string("timed routine stopped by an error: ") + e.what());
    } catch (...) {
        Log::Warning("timed routine stopped by an unknown error");
    }
}

// Starts the child at once, so it runs to its first wait before the parent is suspended. Returning
// false lets the parent go straight on, which happens when the child finished in that first
// stretch or could not be started (id 0).
bool Routine::promise_type::ChildAwaiter::await_suspend(coroutine_handle<promise_type> parent) {
    Engine& engine = Engine::Get();
    RoutineId parentId = parent.promise().id;
    // The child belongs to the same component as the parent.
    RoutineId childId = engine.StartRoutineForChild(parentId, Routine(child));
    // StartRoutine has taken the coroutine frame over, or destroyed it, so the awaiter must not
    // keep its handle.
    child = {};
    if (childId == 0 || !engine.RoutineRunning(childId)) return false;  // child already done
    parent.promise().wait = {RoutineWait::Kind::Child, Time::frameCount, 0, {}, childId};
    return true;
}

Engine& Engine::Get() {
    // Never destroyed at exit: the run ends with Shutdown, in an order of our choosing, not in
    // the order the statics of other subsystems happen to be torn down.
    static Engine* engine = new Engine();
    return *engine;
}

Engine::Engine() : backend_(std::make_unique<HeadlessBackend>()) {}

void Engine::SetBackend(std::unique_ptr<Backend> backend) {
    // Null selects the headless back end, so the other methods can use backend_ without checking
    // it.
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, std::function<void()> builder) {
    // An index is registered once: a second registration replaces the name and builder in place.
    for (auto& s : scenes_)
        if (s.index == buildIndex) {
            s.name = std::move(name);
            s.builder = std::move(builder);
            return;
        }
    scenes_.push_back({buildIndex, std::move(name), std::move(builder)});
}

bool Engine::HasScene(int buildIndex) const {
    return std::any_of(scenes_.begin(), scenes_.end(),
                       [&](const SceneEntry& s) { return s.index == buildIndex; });
}

// Only records the request. Of several calls before the swap, the last registered index wins.
void Engine::LoadScene(int buildIndex) {
    if (!HasScene(buildIndex)) {
        Log::Warning("scene " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    pendingScene_ = buildIndex;
}

void Engine::LoadSceneNow(int buildIndex) {
    ML_ASSERT(!inFrame_, "LoadSceneNow inside a frame; LoadScene swaps scenes after it");
    LoadScene(buildIndex);
    ApplyPendingScene();
}

void Engine::ApplyPendingScene() {
    if (pendingScene_ < 0) return;
    int index = pendingScene_;
    // Cleared before anything else runs, so that a LoadScene from an OnDestroy or from the builder
    // is kept as a new request instead of being wiped.
    pendingScene_ = -1;
    std::vector<GameObject*> roots = roots_;
    for (GameObject* root : roots)
        if (!root->dontDestroyOnLoad_) Destroy(root);
    // The old objects are gone before the builder runs; their OnDestroy still sees the old
    // activeScene_.
    FlushDestroyed();
    activeScene_ = index;
    for (auto& s : scenes_)
        if (s.index == index && s.builder) {
            std::function<void()> builder = s.builder;  // the builder may register scenes
            builder();
        }
}

// ---------------------------------------------------------------- frames

void Engine::Tick(double realDelta) {
    ML_ASSERT(!inFrame_, "Tick inside a frame");
    // Clears the flag on every way out of Tick, also when an exception leaves it; otherwise the
    // next Tick would fail its assertion.
    struct FrameScope {
        bool& flag;
        explicit FrameScope(bool& f) : flag(f) { flag = true; }
        ~FrameScope() { flag = false; }
    } frame(inFrame_);

    // 1. input
    backend_->PollEvents();
    Input::BeginFrame();
    EventSystem::Process();  // pointer and focus events reach controls before any Update
    Http::Poll();            // finished requests complete before the routines that await them

    // 2. time
    float step = static_cast<float>(std::max(0.0, std::min(realDelta, double(Time::maximumDeltaTime))));
    Time::unscaledDeltaTime = step;
    Time::unscaledTime += step;
    if (!stepSource_.steps) {
        // A timeScale of 0 still runs the whole step with a delta of 0: Update is called and
        // frameCount advances, so waits for the next frame end while waits for seconds do not.
        SimulationStep(step * Time::timeScale);
    } else {
        // The source may be cleared by what its steps run (a replay that ends or diverges).
        const int steps = stepSource_.steps();
        // A budget of 0 or less means no time limit, and the clock is then not read.
        const double budget = stepSource_.budgetSeconds, start = budget > 0 ? backend_->Now() : 0;
        // nextDelta is tested again before each step because a step may clear the source. A
        // pending scene also ends the loop, so that the outgoing scene gets no further steps.
        for (int i = 0; i < steps && stepSource_.nextDelta && pendingScene_ < 0; ++i) {
            // The i > 0 test guarantees one step per tick however small the budget is. With a
            // budget of 0.01 and steps of 0.004 seconds, the check passes at 0.004 and 0.008 and
            // stops at 0.012, after three steps.
            if (budget > 0 && i > 0 && backend_->Now() - start > budget) break;
            // The source's delta is used as it is, without timeScale.
            SimulationStep(stepSource_.nextDelta());
        }
        if (steps <= 0) {
            // Frozen: what the interface's events destroyed still goes, and nothing moves.
            Time::deltaTime = 0;
            FlushDestroyed();
        }
    }
    // Asked after the steps, so the answer can depend on what they did. Without a drawn function
    // every tick is drawn.
    const bool drawn = !stepSource_.drawn || stepSource_.drawn();
    ApplyPendingScene();                                 // 7
    // If the builder asked for yet another scene, this one is not drawn; the next tick's swap
    // replaces it.
    if (pendingScene_ < 0 && drawn) backend_->Render();  // 8
}

// Phases 2 to 6 of a frame for one step of game time.
void Engine::SimulationStep(float gameDelta) {
    // The clock and frame number move before any phase, so all phases of a step see the same
    // values. Freeing comes last, which keeps raw pointers to objects destroyed during the step
    // usable until its end.
    Time::deltaTime = gameDelta;
    Time::time += Time::deltaTime;
    ++Time::frameCount;
    RunStartPhase();    // 3
    RunUpdatePhase();   // 4
    RunRoutinePhase();  // 5
    FlushDestroyed();   // 6
}

void Engine::Run() {
    quit_ = false;
    // Pretends a previous frame 1/60 second ago, so that the first Tick gets a normal delta rather
    // than 0.
    double last = backend_->Now() - 1.0 / 60.0;
    while (!quit_ && !backend_->QuitRequested()) {
        double start = backend_->Now();
        Tick(start - last);
        last = start;
        // A rate of 0 or less runs without sleeping. At 60 frames per second, a frame that took 4
        // ms sleeps for about 12.7 ms.
        if (Application::targetFrameRate > 0) {
            double frame = 1.0 / Application::targetFrameRate;
            double spent = backend_->Now() - start;
            if (spent < frame) backend_->SleepFor(frame - spent);
        }
    }
}

void Engine::RunStartPhase() {
    // Components created by a Start get their own Start in the same phase; a bound keeps a
    // Start that keeps creating components from hanging the frame.
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        // Taken out of the member list first, because a Start may create components and so append
        // to pendingStart_ while the batch is walked.
        std::vector<Handle<Component>> batch;
        batch.swap(pendingStart_);
        std::vector<Handle<Component>> waiting;
        for (auto& h : batch) {
            Component* c = h.Get();
            if (!c || c->started_) continue;
            if (!c->IsActiveAndEnabled()) {
                // Awoken but not active now: it keeps its place in the queue until a later pass
                // finds it active.
                waiting.push_back(h);
                continue;
            }
            c->started_ = true;
            c->Start();
        }
        // Must be read before the waiting entries go back. Otherwise a single disabled component
        // would make the list look non-empty and use up all 64 rounds.
        bool more = !pendingStart_.empty();
        pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
        if (!more) break;
    }
}

void Engine::RunUpdatePhase() {
    // Components added by an Update get their first one in a later step. Indexing, not iterators,
    // survives the growth of the list, and entries are removed only in FlushDestroyed, so the
    // count stays valid.
    const size_t snapshot = updateList_.size();
    for (size_t i = 0; i < snapshot; ++i) {
        Component* c = updateList_[i];
        // A component awoken after this step's start phase is already listed but must have its
        // Start before its first Update.
        if (!c->started_ || !c->IsActiveAndEnabled()) continue;
        c->Update();
    }
}

// The sinceFrame test keeps a wait from ending in the step it began: one made in frame 10 can end
// in frame 11 at the earliest. External and Child waits have no such test. A missing condition
// means never over for Until, but over at once for External.
bool Engine::WaitIsOver(const RoutineEntry& e) const {
    const RoutineWait& w = e.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::NextFrame:
            return Time::frameCount > w.sinceFrame;
        case RoutineWait::Kind::Seconds:
            return Time::frameCount > w.sinceFrame && Time::time >= w.untilGameTime;
        case RoutineWait::Kind::Until:
            return Time::frameCount > w.sinceFrame && w.condition && w.condition();
        case RoutineWait::Kind::External:
            return !w.condition || w.condition();
        case RoutineWait::Kind::Child:
            // Also over when the child was stopped, lost its owner or has already been removed
            // from the list.
            return !RoutineRunning(w.child);
    }
    return true;
}

void Engine::ResumeRoutine(RoutineEntry& e) {
    // Cleared before resuming, since the routine stores its next wait while it runs; clearing
    // afterwards would erase that one.
    e.handle.promise().wait = {};
    e.handle.resume();
    if (e.handle.done()) e.finished = true;
}

// Looks only at routines present when the phase begins; one started meanwhile has already run to
// its first wait. A child stands after its parent in the list, so when it ends in this phase in
// step 8, the parent goes on in step 9. Finished entries stay in place until FlushDestroyed, which
// keeps the indices valid.
void Engine::RunRoutinePhase() {
    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = routines_[i];
        if (e.finished) continue;
        Component* owner = e.owner.Get();
        if (!owner) {
            e.finished = true;
            continue;
        }
        // A routine of an inactive object waits until the object is active again.
        if (!owner->gameObject() || !owner->gameObject()->ActiveInHierarchy()) continue;
        if (WaitIsOver(e)) ResumeRoutine(e);
    }
}

// ---------------------------------------------------------------- routines

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
    Routine::HandleType h = routine.Release();
    if (!h) return 0;
    if (!owner || owner->IsDestroyed()) {
        h.destroy();
        return 0;
    }
    RoutineId id = nextRoutineId_++;
    // Must be set before the first resume: awaiting a child looks the parent up by this id.
    h.promise().id = id;
    routines_.push_back({id, Handle<Component>(owner), h, false});
    ResumeRoutine(routines_.back());
    return id;
}

RoutineId Engine::StartRoutineForChild(RoutineId parent, Routine routine) {
    RoutineEntry* p = FindRoutine(parent);
    // An unknown parent gives a null owner, for which StartRoutine destroys the child and returns
    // 0.
    return StartRoutine(p ? p->owner.Get() : nullptr, std::move(routine));
}

Engine::RoutineEntry* Engine::FindRoutine(RoutineId id) {
    for (auto& e : routines_)
        if (e.id == id) return &e;
    return nullptr;
}

bool Engine::RoutineRunning(RoutineId id) const {
    for (auto& e : routines_)
        if (e.id == id) return !e.finished && e.owner;
    return false;
}

// Only marks the entry; FlushDestroyed destroys the frame. A routine may therefore stop itself: it
// runs on to its next suspension and is not resumed again.
void Engine::StopRoutine(RoutineId id) {
    if (RoutineEntry* e = FindRoutine(id)) e->finished = true;
}

void Engine::StopRoutines(const Component* owner) {
    // Compares ids instead of resolving the handle. The owner must not be null.
    for (auto& e : routines_)
        if (e.owner.Id() == owner->GetInstanceId()) e.finished = true;
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = obj.get();
    ObjectRegistry::Register(raw);
    raw->name = name;
    // The object's position in objects_, which lets FlushDestroyed remove it without a search.
    // Whoever moves an entry must update it.
    raw->engineIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (parent) {
        // A child made under a template belongs to the template, so components attached to it are
        // not awoken.
        raw->isTemplate_ = parent->GetGameObject()->isTemplate_;
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        parent->StructureChanged();
    } else {
        roots_.push_back(raw);
    }
    return raw;
}

// Left out of roots_ on purpose: Find does not meet it and a scene change does not destroy it. It
// lives until it is destroyed itself or Reset frees everything.
GameObject* Engine::CreateTemplate(const std::string& name) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = obj.get();
    ObjectRegistry::Register(raw);
    raw->name = name;
    raw->isTemplate_ = true;
    raw->engineIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    return raw;
}

void Engine::OnComponentAttached(Component* c) {
    if (!c->GetInstanceId()) ObjectRegistry::Register(c);
    GameObject* g = c->gameObject_;
    g->transform_.StructureChanged();
    // Components of templates and inactive objects are not awoken here; WakeSubtree can reach them
    // later.
    if (!g->isTemplate_ && g->ActiveInHierarchy()) Awaken(c);
}

void Engine::Awaken(Component* c) {
    if (c->awoken_ || c->IsDestroyed()) return;
    // Set before Awake runs, so that a nested call for the same component returns at once. The
    // component also enters both lists first, which puts it ahead of any component its Awake
    // creates.
    c->awoken_ = true;
    if (!c->inUpdateList_ && c->HasUpdate()) {
        c->inUpdateList_ = true;
        updateList_.push_back(c);
    }
    pendingStart_.push_back(Handle<Component>(c));
    c->Awake();
}

// Wakes an object before its children and stops at an inactive one, leaving everything below it
// asleep. The checks are made on arrival, so an object that an earlier Awake destroyed or switched
// off is skipped. Visiting a component twice does no harm, as Awaken acts once.
void Engine::WakeSubtree(GameObject* object) {
    if (object->IsDestroyed() || !object->activeSelf_) return;
    // Copy: an Awake may add components.
    std::vector<Component*> comps;
    for (auto& c : object->components_) comps.push_back(c.get());
    for (Component* c : comps) Awaken(c);
    // Copied after this object's own Awakes, so children they added are included, while later
    // changes to the list cannot disturb the loop.
    std::vector<Transform*> children = object->transform_.children_;
    for (Transform* t : children) WakeSubtree(t->gameObject_);
}

GameObject* Engine::CloneTree(const GameObject* src, Transform* parent, bool asTemplate, CloneContext& ctx) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = obj.get();
    // Takes the id that CloneDetached reserved for this object instead of a new one, so references
    // mapped to that id lead to this copy.
    ObjectRegistry::Bind(ctx.Translate(src->GetInstanceId()), raw);
    raw->name = src->name;
    raw->activeSelf_ = src->activeSelf_;
    raw->isTemplate_ = asTemplate;
    // A new transform has nobody to tell yet: its values are copied as they are.
    raw->transform_.localPosition_ = src->transform_.localPosition_;
    raw->transform_.localRotation_ = src->transform_.localRotation_;
    raw->transform_.localScale_ = src->transform_.localScale_;
    raw->engineIndex_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        parent->StructureChanged();
    }
    for (auto& c : src->components_) {
        if (c->IsDestroyed()) continue;
        std::unique_ptr<Component> copy = c->Clone();
        ObjectRegistry::Bind(ctx.Translate(c->GetInstanceId()), copy.get());
        // Attached directly, not through OnComponentAttached, so no Awake runs while the tree is
        // still half built.
        copy->gameObject_ = raw;
        raw->components_.push_back(std::move(copy));
    }
    for (Transform* child : src->transform_.children_)
        if (!child->gameObject_->IsDestroyed())
            CloneTree(child->gameObject_, &raw->transform_, asTemplate, ctx);
    return raw;
}

// Copies a tree in two passes and neither lists it in roots_ nor wakes it; the callers do that.
// The first pass must skip the same destroyed objects and components as CloneTree, since each copy
// needs its reserved id. An object with two components and a child with one reserves five ids.
GameObject* Engine::CloneDetached(const GameObject* original, Transform* parent, bool asTemplate) {
    CloneContext ctx;
    // Reserve ids for every object and component first so that references anywhere in the
    // tree can be pointed at copies that are made later.
    std::vector<const GameObject*> stack{original};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        ctx.Map(g->GetInstanceId(), ObjectRegistry::Reserve());
        for (auto& c : g->components_)
            if (!c->IsDestroyed()) ctx.Map(c->GetInstanceId(), ObjectRegistry::Reserve());
        for (Transform* t : g->transform_.children_)
            if (!t->gameObject_->IsDestroyed()) stack.push_back(t->gameObject_);
    }
    return CloneTree(original, parent, asTemplate, ctx);
}

GameObject* Engine::Instantiate(const GameObject* original, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Log::Warning("Instantiate called with an empty template");
        return nullptr;
    }
    // A copy placed under a template becomes part of that template and stays asleep.
    bool asTemplate = parent && parent->gameObject_->isTemplate_;
    GameObject* root = CloneDetached(original, parent, asTemplate);
    // Listed before waking, so that an Awake can already find the new root by name.
    if (!parent && !asTemplate) roots_.push_back(root);
    if (!asTemplate && root->ActiveInHierarchy()) WakeSubtree(root);
    return root;
}

GameObject* Engine::Instantiate(const GameObject* original, Vector3 position, float rotation,
                                Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Log::Warning("Instantiate called with an empty template");
        return nullptr;
    }
    bool asTemplate = parent && parent->gameObject_->isTemplate_;
    GameObject* root = CloneDetached(original, parent, asTemplate);
    // Placed before it wakes, so that Awake sees the final position.
    root->transform_.SetPosition(position);
    root->transform_.SetRotation(rotation);
    if (!parent && !asTemplate) roots_.push_back(root);
    if (!asTemplate && root->ActiveInHierarchy()) WakeSubtree(root);
    return root;
}

// Brings the template itself to life without copying it, so it works once: afterwards the object
// is no longer a template and a second call is refused. The root must have no parent, and the new
// parent must not be a template.
GameObject* Engine::PlaceTemplate(GameObject* root, Vector3 position, float rotation, Transform* parent) {
    if (!root || root->IsDestroyed() || !root->isTemplate_ || root->transform_.parent_ ||
        (parent && parent->gameObject_->isTemplate_)) {
        Log::Warning("PlaceTemplate called without the top of a template");
        return nullptr;
    }
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        // Cleared for the whole tree before anything wakes, because a component that an Awake adds
        // is awoken only if its object is not a template.
        g->isTemplate_ = false;
        for (Transform* t : g->transform_.children_) stack.push_back(t->gameObject_);
    }
    if (parent) {
        root->transform_.parent_ = parent;
        parent->children_.push_back(&root->transform_);
        parent->StructureChanged();
    }
    root->ForgetActiveInSubtree();  // its activity now depends on the parent's
    root->transform_.SetPosition(position);
    root->transform_.SetRotation(rotation);
    if (!parent) roots_.push_back(root);
    if (root->ActiveInHierarchy()) WakeSubtree(root);
    return root;
}

void Engine::MarkDestroyed(GameObject* object) {
    object->Object::MarkDestroyed();
    for (auto& c : object->components_) c->Object::MarkDestroyed();
    for (Transform* t : object->transform_.children_) MarkDestroyed(t->gameObject_);
}

// Marks the whole subtree but queues only its top. Destroying a child afterwards does nothing, as
// it is already marked; a child destroyed before its parent is queued as well, and FlushDestroyed
// sorts that out.
void Engine::Destroy(GameObject* object) {
    if (!object || object->IsDestroyed()) return;
    object->transform_.StructureChanged();
    MarkDestroyed(object);
    destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->IsDestroyed()) return;
    component->Object::MarkDestroyed();
    if (component->gameObject_) component->gameObject_->transform_.StructureChanged();
    componentDestroyQueue_.push_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object || object->isTemplate_) return;
    // A scene change looks at the flag on roots only, so the object has to become one.
    if (object->transform_.parent_) object->transform_.SetParent(nullptr, true);
    object->dontDestroyOnLoad_ = true;
}

// Depth first in hierarchy order, parents before children. Pushing in reverse makes the stack
// yield the first child first: roots A (with children B and C) and D are visited as A, B, C, D. An
// inactive object hides its whole subtree.
GameObject* Engine::Find(const std::string& name) const {
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->IsDestroyed() || !g->activeSelf_) continue;
        if (g->name == name) return g;
        auto& ch = g->transform_.children_;
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject_);
    }
    return nullptr;
}

namespace {
void CollectSubtree(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (Transform* t : g->transform().Children()) CollectSubtree(t->GetGameObject(), out);
}
}  // namespace

void Engine::FlushDestroyed() {
    // OnDestroy may destroy further objects; repeat until nothing is left to free.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        std::vector<GameObject*> queue;
        // Emptied by swapping, so that whatever an OnDestroy destroys is queued for the next
        // round.
        queue.swap(destroyQueue_);
        std::vector<Component*> compQueue;
        compQueue.swap(componentDestroyQueue_);

        // Free each tree once, from its topmost destroyed object.
        std::vector<GameObject*> tops;
        // If child B was queued and then its parent A, only A becomes a top; B is reached through
        // A's subtree. Keeping both would free B twice.
        for (GameObject* g : queue) {
            bool ancestorDestroyed = false;
            for (Transform* p = g->transform_.parent_; p; p = p->parent_)
                if (p->gameObject_->destroyed_) ancestorDestroyed = true;
            if (!ancestorDestroyed && std::find(tops.begin(), tops.end(), g) == tops.end()) tops.push_back(g);
        }
        std::vector<GameObject*> doomed;
        for (GameObject* g : tops) CollectSubtree(g, doomed);

        // Every OnDestroy of the round runs before anything is freed, so a handler can still reach
        // other doomed objects. Components that were never awoken get no OnDestroy.
        for (GameObject* g : doomed)
            for (auto& c : g->components_)
                if (c->awoken_) c->OnDestroy();
        // Components destroyed on their own; those whose object is destroyed too are left to that
        // object.
        for (Component* c : compQueue)
            if (!c->gameObject_->destroyed_ && c->awoken_) c->OnDestroy();

        // Routines of freed components end here, while no routine is running.
        for (auto& e : routines_)
            if (!e.owner) e.finished = true;
        for (auto& e : routines_)
            if (e.finished && e.handle) {
                e.handle.destroy();
                e.handle = {};
            }
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RoutineEntry& e) { return !e.handle; }),
                        routines_.end());

        // Must happen while the components still exist, since the test reads their destroyed_
        // flag.
        updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(),
                                         [](Component* c) { return c->destroyed_; }),
                          updateList_.end());

        for (Component* c : compQueue) {
            GameObject* g = c->gameObject_;
            if (g->destroyed_) continue;  // freed with its object
            auto& cs = g->components_;
            cs.erase(std::remove_if(cs.begin(), cs.end(), [c](const auto& p) { return p.get() == c; }),
                     cs.end());
        }
        for (GameObject* g : tops) {
            // Unlinked from the parent and the roots before the memory goes, so that neither list
            // keeps a dangling pointer.
            g->transform_.DetachFromParent();
            roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end());
        }
        for (GameObject* g : doomed) {
            // Fills the gap with the last entry, so removal needs no shifting. With five objects
            // and index 1 doomed, the object at 4 moves to 1 and its engineIndex_ becomes 1. The
            // assignment or pop_back frees g, so its index is read first. As a result objects_
            // does not keep creation order.
            size_t i = g->engineIndex_;
            assert(objects_[i].get() == g);
            if (i + 1 != objects_.size()) {
                objects_[i] = std::move(objects_.back());
                objects_[i]->engineIndex_ = i;
            }
            objects_.pop_back();
        }
    }
    // Finished routines of live components are reaped here as well.
    for (auto& e : routines_)
        if (e.finished && e.handle) {
            // Needed because the loop above does not run at all when both destroy queues are
            // empty.
            e.handle.destroy();
            e.handle = {};
        }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
        routines_.end());
}

void Engine::Shutdown() {
    Reset();           // objects, then the back end (Reset leaves a headless one in its place)
    Text::Shutdown();  // the fonts last: nothing draws any more
}

// Returns the engine to an empty state with a headless back end. Objects go first, so that their
// OnDestroy still finds the subsystems and the old back end in place. Scenes and the step source
// are dropped too and must be set again before further use.
void Engine::Reset() {
    ML_ASSERT(!inFrame_, "Engine::Reset inside a frame");
    // Walks objects_ rather than roots_, because templates are not among the roots. Marking a top
    // marks its subtree, so children need no entry of their own.
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform_.parent_) {
            MarkDestroyed(o.get());
            destroyQueue_.push_back(o.get());
        }
    FlushDestroyed();
    // Destroys the frames of routines that the flush left behind; clearing the list alone would
    // not free them.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    pendingStart_.clear();
    updateList_.clear();
    roots_.clear();
    scenes_.clear();
    activeScene_ = -1;
    pendingScene_ = -1;
    quit_ = false;
    stepSource_ = {};
    Time::deltaTime = Time::unscaledDeltaTime = 0;
    Time::timeScale = 1;
    Time::maximumDeltaTime = 1.f / 3.f;
    Time::time = Time::unscaledTime = 0;
    Time::frameCount = 0;
    Application::targetFrameRate = 60;
    Input::Reset();
    EventSystem::Reset();
    Physics2D::Reset();
    Camera::ForgetAll();
    Canvas::ForgetAll();
    Audio::ClearPlayLog();
    System::Reset();
    Http::Shutdown();
    backend_ = std::make_unique<HeadlessBackend>();
}

}  // namespace ml
