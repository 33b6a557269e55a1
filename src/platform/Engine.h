#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace ml {

// Owns every scene object, the scenes, the timed routines and the frame loop. One per run.
class Engine {
public:
    static Engine& Get();

    void SetBackend(std::unique_ptr<Backend> backend);
    Backend& GetBackend() { return *backend_; }

    // --- scenes ---
    void RegisterScene(int buildIndex, std::string name, std::function<void()> builder);
    // Swaps scenes after the current frame (before rendering). The last request wins.
    void LoadScene(int buildIndex);
    // Swaps scenes at once; for start-up and tests. Inside a frame it would free objects the
    // frame is still using: that is a programmer error (checked in debug builds).
    void LoadSceneNow(int buildIndex);
    int ActiveSceneIndex() const { return activeScene_; }
    // True while Tick runs: from the input phase to the end of rendering.
    bool InFrame() const { return inFrame_; }
    bool HasScene(int buildIndex) const;

    // --- frames ---
    // One frame with `realDelta` seconds of real time since the last one:
    //   1. input           back end events -> Input
    //   2. time            Time::deltaTime etc.
    //   3. start           Start() of components that have not started (repeated until none)
    //   4. update          Update() over a snapshot of started components; components created
    //                      during the pass wait for the next frame
    //   5. routines        resume timed routines whose wait is over
    //   6. destruction     free what Destroy marked (OnDestroy, then memory)
    //   7. scene load      a pending LoadScene
    //   8. render          back end draws
    void Tick(double realDelta);
    // A clock of its own for the simulation, as a replay plays its recorded one: while set, each
    // frame runs `steps()` rounds of phases 2 to 6, each with the game delta `nextDelta()` gives
    // (Time::timeScale is not applied), instead of one round on the real frame time. Input and
    // the interface's pointer events are still taken once per frame and the frame still draws
    // once, so zero steps keep the screen live with the simulation frozen. An empty source (the
    // default; Reset clears it) is the real clock. A source that jumps ahead (a replay seeking)
    // asks for many steps at once: `drawn()` false leaves the frame undrawn, and a frame stops
    // taking steps once it has run `budgetSeconds` of wall time (0: no limit), so the window
    // stays responsive through a long jump.
    struct StepSource {
        std::function<int()> steps;
        std::function<float()> nextDelta;
        std::function<bool()> drawn;
        double budgetSeconds = 0;
    };
    void SetStepSource(StepSource source) { stepSource_ = std::move(source); }
    bool HasStepSource() const { return static_cast<bool>(stepSource_.steps); }
    // False while the step source runs steps whose frame is not drawn (a replay jumping ahead):
    // components that only keep the display up to date may skip their work then.
    bool StepShown() const { return !stepSource_.drawn || stepSource_.drawn(); }
    // The real loop: ticks with the back end's clock, caps at Application::targetFrameRate,
    // returns when the back end asks to quit or Quit is called.
    void Run();
    void Quit() { quit_ = true; }
    bool QuitPending() const { return quit_; }

    // --- objects ---
    GameObject* CreateObject(const std::string& name, Transform* parent);
    // An object tree kept outside every scene: never updated, kept across scene loads.
    GameObject* CreateTemplate(const std::string& name);
    // Clones `original` with all children and components; handles inside the tree point at the
    // copies. Awake runs for the copies once the whole copy exists (unless the copy is a template).
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, Vector3 position, float rotation,
                            Transform* parent = nullptr);
    // Moves a template's tree into the scene as Instantiate places a copy (at `position`, under
    // `parent` or at the scene's top, woken once in place), for a template that is never cloned
    // again: nothing is copied, and the template is gone. nullptr (and nothing moved) unless
    // `root` is the top of a template and `parent` is not part of one.
    GameObject* PlaceTemplate(GameObject* root, Vector3 position, float rotation,
                              Transform* parent = nullptr);
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);
    const std::vector<GameObject*>& SceneRoots() const { return roots_; }
    GameObject* Find(const std::string& name) const;

    // --- routines ---
    RoutineId StartRoutine(Component* owner, Routine routine);
    RoutineId StartRoutineForChild(RoutineId parent, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component* owner);
    bool RoutineRunning(RoutineId id) const;

    // Tears everything down for a fresh test: objects, templates, scenes and routines, then
    // every engine subsystem: time, input, pointer events, physics, the camera and canvas
    // lists, audio's play log, the system services' clipboard and opened URLs, HTTP requests,
    // the back end.
    // The component types known to template files are kept, and handles to freed objects stay
    // empty (generations are never reused). Never inside a frame.
    void Reset();
    // The end of a run, in this order: every object (their OnDestroy still sees all
    // subsystems), the back end (window, renderer and their textures, audio device), the fonts.
    void Shutdown();

    // Hooks used by GameObject/Component.
    void OnComponentAttached(Component* c);
    void WakeSubtree(GameObject* object);

private:
    Engine();
    void SimulationStep(float gameDelta);
    StepSource stepSource_;
    struct RoutineEntry {
        RoutineId id;
        Handle<Component> owner;
        Routine::HandleType handle;
        bool finished = false;
    };
    void RunStartPhase();
    void RunUpdatePhase();
    void RunRoutinePhase();
    void FlushDestroyed();
    void ApplyPendingScene();
    void Awaken(Component* c);
    void MarkDestroyed(GameObject* object);
    bool WaitIsOver(const RoutineEntry& e) const;
    void ResumeRoutine(RoutineEntry& e);
    RoutineEntry* FindRoutine(RoutineId id);
    GameObject* CloneTree(const GameObject* src, Transform* parent, bool asTemplate, CloneContext& ctx);
    GameObject* CloneDetached(const GameObject* original, Transform* parent, bool asTemplate);

    std::unique_ptr<Backend> backend_;
    struct SceneEntry {
        int index;
        std::string name;
        std::function<void()> builder;
    };
    std::vector<SceneEntry> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool quit_ = false;

    std::vector<std::unique_ptr<GameObject>> objects_;  // every live object, scene and template
    std::vector<GameObject*> roots_;                    // scene roots in creation order
    std::vector<Component*> updateList_;                // awoken components in creation order
    std::vector<Handle<Component>> pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::deque<RoutineEntry> routines_;  // deque: entries stay put while routines start routines
    RoutineId nextRoutineId_ = 1;
    bool inFrame_ = false;

    friend class GameObject;
};

// Shorthands in the engine's vocabulary.
inline void Destroy(GameObject* o) {
    Engine::Get().Destroy(o);
}
inline void Destroy(Component* c) {
    Engine::Get().Destroy(c);
}
inline void DontDestroyOnLoad(GameObject* o) {
    Engine::Get().DontDestroyOnLoad(o);
}
inline GameObject* Instantiate(const GameObject* t, Transform* parent = nullptr) {
    return Engine::Get().Instantiate(t, parent);
}
inline GameObject* Instantiate(const GameObject* t, Vector3 position, float rotation,
                               Transform* parent = nullptr) {
    return Engine::Get().Instantiate(t, position, rotation, parent);
}
inline void LoadScene(int buildIndex) {
    Engine::Get().LoadScene(buildIndex);
}

}  // namespace ml
