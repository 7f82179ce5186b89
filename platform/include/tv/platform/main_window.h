#pragma once

// A program's hidden main window (TvWarden2, TvSignal2): a window of its own class that other
// programs of the session close by that class, with timers and the own session's change
// notices, run by the thread's message loop. A program writes its procedure once, as a
// MainWindowProcedure; the backend turns the window's messages into its calls.
//
// Windows: the registered class (with icons and menu: Exit destroys the window, About shows the
// modal box), CreateWindowExW hidden, the message loop (with the accelerators when given),
// WTSRegisterSessionNotification, SetTimer, PostMessageW/FindWindowW + SendMessageW of WM_CLOSE.
// Simulated machine: the window endpoint of the class in the session, the thread's message loop
// and the machine's session notices; there is no menu.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv::platform {

struct MainWindowClass {
    std::string className;
    std::string title;
    // Windows: string-table ids of the class name and title (0: none); the texts above stand
    // when an id is missing or its text empty.
    int classNameString = 0;
    int titleString = 0;
    // Resource ids of the icons, the menu, the About box and the menu's commands.
    int icon = 0;
    int smallIcon = 0;
    int menu = 0;
    int aboutDialog = 0;
    int aboutCommand = 0;
    int exitCommand = 0;
    // The accelerator table the loop translates with; 0 for none.
    int accelerators = 0;
    // CreateWindowExW's position and size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class MainWindow;

// Called on the window's thread.
class MainWindowProcedure {
  public:
    virtual ~MainWindowProcedure() = default;
    // WM_CREATE. False fails the creation and Run gives nothing; OnDestroy runs then, as
    // Windows sends WM_DESTROY to the window it destroys (Wine does not), so a procedure's
    // teardown must also be safe to run on its own, once.
    virtual bool OnCreate(MainWindow& window) = 0;
    // WM_TIMER; false leaves it to the default procedure.
    virtual bool OnTimer(MainWindow&, uintptr_t) { return false; }
    // WM_WTSSESSION_CHANGE with its WTS_* code, once the window listens.
    virtual void OnSessionChange(MainWindow& window, uint32_t change) = 0;
    // WM_DESTROY, after the window has stopped listening for session notices; the loop then
    // ends with 0.
    virtual void OnDestroy(MainWindow& window) = 0;
};

class MainWindow {
  public:
    // Nothing is shown before Run; the simulated machine binds the class's endpoint here.
    explicit MainWindow(MainWindowClass windowClass);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Registers the class, creates the hidden window and runs the calling thread's message loop
    // until the window is destroyed: the WM_QUIT code, or nothing when the creation failed.
    // On the constructing thread, once.
    std::optional<int> Run(MainWindowProcedure& procedure);

    // The window's thread, from OnCreate on.
    void ListenForSessionNotices();
    // SetTimer/KillTimer: WM_TIMER with the id every `ms` until killed.
    void SetTimer(uintptr_t id, uint32_t ms);
    void KillTimer(uintptr_t id);
    // DestroyWindow.
    void Destroy();

    // PostMessageW of WM_CLOSE, which destroys the window. Any thread, once OnCreate has begun.
    void PostClose();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Sends WM_CLOSE to the main window of that class in the own session and returns once its
// owner has handled it; false when there is none.
bool CloseMainWindowOfClass(std::string_view className);

}  // namespace tv::platform
