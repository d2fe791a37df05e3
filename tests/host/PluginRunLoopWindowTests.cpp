// Two editor views of the built Vexa.vst3 embedded by a host of this file's own, the way Linux
// hosts embed them: every view's frame hands out the host's one run loop, and each view sits in
// an X window of its own. Run under xvfb-run.
#include "tests/support/SyntheticInput.h"
#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <poll.h>
// Last: Xlib defines names (Bool, None, Status) the SDK headers must not see.
#include <X11/Xlib.h>

namespace
{
    using namespace Steinberg;

    struct Releaser
    {
        // The deleter for Owned: SDK objects are reference counted and free themselves, so an
        // owning pointer gives its reference back through release() rather than deleting.
        void operator() (FUnknown* object) const { object->release(); }
    };

    template <typename Interface>
    using Owned = std::unique_ptr<Interface, Releaser>;

    template <typename Interface>
    Owned<Interface> queryInterfaceOf (FUnknown* object)
    {
        // Returns an empty Owned when the object is null or lacks the interface; on success the
        // Owned takes the reference that queryInterface added and releases it when dropped.
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
            return {};
        return Owned<Interface> (static_cast<Interface*> (result));
    }

    // The host's run loop: it keeps which handler waits on which file descriptor (and which
    // timers run), and calls a handler when its descriptor becomes readable. The host owns it;
    // views only borrow it, so counting references means nothing here.
    class TestRunLoop final : public Linux::IRunLoop
    {
    public:
        // One handler and descriptor pair; a handler waiting on three descriptors has three
        // entries.
        struct Registration
        {
            Linux::IEventHandler* handler;
            Linux::FileDescriptor fd;
        };

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            // Duplicates are not merged: the same pair registered twice makes two entries, and
            // run() then calls that handler twice for one readable descriptor.
            registrations.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            // Drops every descriptor of this handler at once, and answers kResultTrue even when
            // nothing matched.
            registrations.erase (std::remove_if (registrations.begin(), registrations.end(),
                                                 [handler] (const Registration& r) { return r.handler == handler; }),
                                 registrations.end());
            return kResultTrue;
        }

        // The interval is ignored: timers are only recorded so the test can count them, and run()
        // never fires them.
        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
        {
            if (handler == nullptr)
                return kInvalidArgument;
            timers.push_back (handler);
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            // A null handler is never stored, so it ends here as an unknown handler with
            // kInvalidArgument.
            const auto found = std::find (timers.begin(), timers.end(), handler);
            if (found == timers.end())
                return kInvalidArgument;
            timers.erase (found);
            return kResultTrue;
        }

        // Fixed counts: the loop lives as long as the test's scope, and nothing a view does
        // through addRef or release can free it.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        // Hands out itself for IRunLoop and FUnknown without adding a reference, which the fixed
        // counts allow.
        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *object = this;
                return kResultOk;
            }
            *object = nullptr;
            return kNoInterface;
        }

        // A set, so a handler with several descriptors counts once; the test's check for a single
        // handler depends on that.
        std::set<Linux::IEventHandler*> handlers() const
        {
            std::set<Linux::IEventHandler*> result;
            for (auto& r : registrations)
                result.insert (r.handler);
            return result;
        }

        // Empty for a handler that is not registered, or one that has unregistered.
        std::set<Linux::FileDescriptor> descriptorsOf (Linux::IEventHandler* handler) const
        {
            std::set<Linux::FileDescriptor> result;
            for (auto& r : registrations)
                if (r.handler == handler)
                    result.insert (r.fd);
            return result;
        }

        size_t timerCount() const { return timers.size(); }

        // Waits on the registered descriptors for this long, calling the handlers of each
        // readable one, as the host's event loop does between its own work. Returns the calls.
        int run (int milliseconds)
        {
            int calls = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

            // Each pass re-reads the clock, so a handler that blocks shortens the rest of the run
            // rather than extending it.
            for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
            {
                // Rebuilt on every pass because handlers may register or unregister descriptors
                // while they are being called.
                std::vector<pollfd> waiting;
                for (auto fd : descriptors())
                    waiting.push_back ({ fd, POLLIN, 0 });

                const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - now).count();
                // Each wait is capped at 10 ms so new descriptors are polled soon and the deadline
                // is kept: with 7 ms left it waits 7 ms. With no descriptors poll just sleeps. A
                // timeout or an error such as an interrupt starts the next pass.
                if (poll (waiting.data(), waiting.size(), (int) std::min<long long> (left, 10)) <= 0)
                    continue;

                for (auto& w : waiting)
                {
                    // revents also reports hang-up or error on a descriptor, and its handlers are
                    // called then too.
                    if (w.revents == 0)
                        continue;
                    // A call may change the registrations: only handlers still waiting are called.
                    const auto before = registrations;
                    // The loop runs over a copy so an erase during a call cannot invalidate it,
                    // while isRegistered checks the live list.
                    for (auto& r : before)
                        if (r.fd == w.fd && isRegistered (r))
                        {
                            r.handler->onFDIsSet (r.fd);
                            // Every call counts: two handlers on one readable descriptor add 2.
                            ++calls;
                        }
                }
            }
            return calls;
        }

    private:
        // A set, so a descriptor shared by two handlers is polled once, and both handlers are then
        // called from the copy.
        std::set<Linux::FileDescriptor> descriptors() const
        {
            std::set<Linux::FileDescriptor> result;
            for (auto& r : registrations)
                result.insert (r.fd);
            return result;
        }

        bool isRegistered (const Registration& r) const
        {
            // The pair must match, not just the handler: a handler that moved to another
            // descriptor is not called for its old one.
            return std::any_of (registrations.begin(), registrations.end(),
                                [&r] (const Registration& x) { return x.handler == r.handler && x.fd == r.fd; });
        }

        std::vector<Registration> registrations;
        std::vector<Linux::ITimerHandler*> timers;
    };

    // A host's top-level X window for one view.
    class HostWindow
    {
    public:
        HostWindow (Display* d, int x, int y, int width, int height)
            : display (d), window (XCreateSimpleWindow (d, DefaultRootWindow (d), x, y, (unsigned) width, (unsigned) height, 0, 0, 0))
        {
            XMapWindow (display, window);
            // The sync makes the server create and map the window before a view embeds into its
            // id.
            XSync (display, False);
        }

        ~HostWindow()
        {
            XDestroyWindow (display, window);
            // The sync makes the destruction reach the server before the display is closed.
            XSync (display, False);
        }

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        Display* const display;
        const Window window;
    };

    // The host's frame around one view: it hands out the host's run loop and sizes its window
    // to the view's requests. Owned by the host, like the run loop.
    class TestPlugFrame final : public IPlugFrame
    {
    public:
        // Holds references only: the run loop and the window must outlive the frame.
        TestPlugFrame (TestRunLoop& loop, HostWindow& w) : runLoop (loop), window (w) {}

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            if (view == nullptr || newSize == nullptr)
                return kInvalidArgument;
            // A view that asks for another resize from inside its onSize gets kResultTrue without
            // a second X resize, so the two calls cannot recurse.
            if (resizing)
                return kResultTrue;
            resizing = true;
            // The host window is resized and synced first, so the view lays itself out in a window
            // already at the new size.
            XResizeWindow (window.display, window.window, (unsigned) newSize->getWidth(), (unsigned) newSize->getHeight());
            XSync (window.display, False);
            const auto result = view->onSize (newSize);
            resizing = false;
            return result;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
                return runLoop.queryInterface (iid, object);
            if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *object = this;
                return kResultOk;
            }
            *object = nullptr;
            return kNoInterface;
        }

    private:
        TestRunLoop& runLoop;
        HostWindow& window;
        bool resizing = false;
    };

    // The bundle's binary opened as a host opens it: dlopen, ModuleEntry, GetPluginFactory.
    class PluginModule
    {
    public:
        // RTLD_NOW resolves every symbol at once and RTLD_LOCAL keeps them out of the global
        // namespace. On failure, error holds dlerror's text and factory stays empty.
        PluginModule() : library (dlopen (VEXA_BUNDLE_BINARY, RTLD_NOW | RTLD_LOCAL))
        {
            if (library == nullptr)
            {
                error = dlerror();
                return;
            }
            using EntryFunction = bool (*) (void*);
            using FactoryFunction = IPluginFactory* (*)();
            auto entry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry"));
            auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));
            // entered becomes true only when ModuleEntry ran and returned true, so the destructor
            // calls ModuleExit only in that case.
            if (entry == nullptr || getFactory == nullptr || ! (entered = entry (library)))
            {
                error = "no ModuleEntry or GetPluginFactory, or ModuleEntry failed";
                return;
            }
            // The factory takes the reference GetPluginFactory returns.
            factory.reset (getFactory());
            if (factory == nullptr)
                error = "GetPluginFactory gave no factory";
        }

        ~PluginModule()
        {
            // The factory's code lives in the library, so it is released before ModuleExit and
            // dlclose.
            factory.reset();
            if (entered)
                reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")) ();
            if (library != nullptr)
                dlclose (library);
        }

        PluginModule (const PluginModule&) = delete;
        PluginModule& operator= (const PluginModule&) = delete;

        // The class id of the first class in this category, or an empty string.
        std::string classOf (const char* category) const
        {
            // The factory must exist, so callers check error first, as the test does.
            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info {};
                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
                    return std::string (info.cid, sizeof (TUID));
            }
            return {};
        }

        void* const library;
        bool entered = false;
        Owned<IPluginFactory> factory;
        std::string error;
    };

    // One plug-in instance as a host makes it: the processor component and its edit controller,
    // connected point to point so the controller finds its processor, set up and active.
    class Instance
    {
    public:
        // Construction stops at the first failing step. The flags record how far it got, so the
        // destructor undoes only those steps, and isReady is true only when every step succeeded.
        explicit Instance (PluginModule& module)
        {
            const auto componentClass = module.classOf (kVstAudioEffectClass);
            if (componentClass.empty())
                return;
            void* created = nullptr;
            if (module.factory->createInstance (componentClass.data(), Vst::IComponent::iid, &created) != kResultOk)
                return;
            component.reset (static_cast<Vst::IComponent*> (created));
            // Both parts are initialised without a host context.
            if (component->initialize (nullptr) != kResultOk)
                return;
            componentInitialised = true;

            TUID controllerClass {};
            created = nullptr;
            if (component->getControllerClassId (controllerClass) != kResultOk
                || module.factory->createInstance (controllerClass, Vst::IEditController::iid, &created) != kResultOk)
                return;
            controller.reset (static_cast<Vst::IEditController*> (created));
            if (controller->initialize (nullptr) != kResultOk)
                return;
            controllerInitialised = true;

            componentPoint = queryInterfaceOf<Vst::IConnectionPoint> (component.get());
            controllerPoint = queryInterfaceOf<Vst::IConnectionPoint> (controller.get());
            // Each point is connected to the other; a failure in either direction leaves connected
            // false.
            if (componentPoint == nullptr || controllerPoint == nullptr
                || componentPoint->connect (controllerPoint.get()) != kResultOk
                || controllerPoint->connect (componentPoint.get()) != kResultOk)
                return;
            connected = true;

            auto processor = queryInterfaceOf<Vst::IAudioProcessor> (component.get());
            // Realtime processing in 32-bit float, at most 512 samples per block, at 48 kHz.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
            active = processor != nullptr && processor->setupProcessing (setup) == kResultOk
                  && component->setActive (true) == kResultOk;
        }

        ~Instance()
        {
            // Teardown runs in reverse: deactivate, disconnect both ways, drop the connection
            // points, terminate the controller before the component, then release both.
            if (active)
                component->setActive (false);
            if (connected)
            {
                controllerPoint->disconnect (componentPoint.get());
                componentPoint->disconnect (controllerPoint.get());
            }
            controllerPoint.reset();
            componentPoint.reset();
            if (controllerInitialised)
                controller->terminate();
            if (componentInitialised)
                component->terminate();
            controller.reset();
            component.reset();
        }

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        bool isReady() const { return active; }

        Owned<Vst::IComponent> component;
        Owned<Vst::IEditController> controller;

    private:
        Owned<Vst::IConnectionPoint> componentPoint, controllerPoint;
        bool componentInitialised = false, controllerInitialised = false, connected = false, active = false;
    };

    // The controller's editor view in its frame, embedded in the host window until removed.
    class EmbeddedView
    {
    public:
        EmbeddedView (Instance& instance, TestPlugFrame& frame, HostWindow& window)
            : view (instance.controller->createView (Vst::ViewType::kEditor))
        {
            if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
                return;
            view->setFrame (&frame);
            // The parent is the X window's id passed as a pointer, as the X11 embedding type
            // expects.
            attached = view->attached (reinterpret_cast<void*> (window.window), kPlatformTypeX11EmbedWindowID) == kResultOk;
        }

        ~EmbeddedView() { remove(); }

        EmbeddedView (const EmbeddedView&) = delete;
        EmbeddedView& operator= (const EmbeddedView&) = delete;

        bool isAttached() const { return attached; }

        // As a host closes a plug-in's window: removed, frame taken away, view released.
        void remove()
        {
            if (view == nullptr)
                return;
            // Only an attached view is told it was removed. The frame is cleared before release so
            // the view keeps no pointer into the host.
            if (attached)
                view->removed();
            view->setFrame (nullptr);
            view.reset();
            attached = false;
        }

    private:
        Owned<IPlugView> view;
        bool attached = false;
    };

    struct DisplayCloser
    {
        // Closes the display when the owning unique_ptr goes out of scope.
        void operator() (Display* display) const { XCloseDisplay (display); }
    };
}

TEST (PluginRunLoop, ClosingOneOfTwoViewsLeavesThePluginsHandlerOnTheSharedRunLoopUntilTheLastCloses)
{
    std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    // Without an X display the test is skipped, not failed.
    if (display == nullptr)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    SyntheticInput::ignoreXErrors();

    PluginModule module;
    ASSERT_EQ (module.error, "");
    // The run loop outlives the inner block, so its registrations can still be read after the
    // views, frames and instances are gone.
    TestRunLoop runLoop;
    {
        Instance first (module), second (module);
        ASSERT_TRUE (first.isReady());
        ASSERT_TRUE (second.isReady());

        // The windows are declared before their frames and views, so the views are destroyed first
        // and removed while their windows still exist. The offsets keep the two windows from
        // overlapping.
        HostWindow firstWindow (display.get(), 0, 0, 640, 240), secondWindow (display.get(), 0, 500, 640, 240);
        TestPlugFrame firstFrame (runLoop, firstWindow), secondFrame (runLoop, secondWindow);
        EmbeddedView firstView (first, firstFrame, firstWindow);
        EmbeddedView secondView (second, secondFrame, secondWindow);
        ASSERT_TRUE (firstView.isAttached());
        ASSERT_TRUE (secondView.isAttached());
        // The views get 300 ms of the loop's calls to register and settle before it is inspected.
        runLoop.run (300);

        // One handler serves every view of the module.
        const auto handlers = runLoop.handlers();
        // Both views, in two instances loaded from one module, must share exactly one handler.
        ASSERT_EQ (handlers.size(), 1u);
        auto* pluginHandler = *handlers.begin();
        EXPECT_FALSE (runLoop.descriptorsOf (pluginHandler).empty());

        // The view is removed here, and its destructor later finds nothing to do.
        firstView.remove();
        EXPECT_EQ (runLoop.handlers(), handlers) << "closing one view took the plug-in's handler off the run loop";
        EXPECT_FALSE (runLoop.descriptorsOf (pluginHandler).empty());
        // The open view's editor keeps the plug-in's queue busy: its descriptors turn readable and
        // the handler takes the calls.
        EXPECT_GT (runLoop.run (500), 0) << "no readable descriptor reached the plug-in after one view closed";

        secondView.remove();
        // The plug-in gets 100 ms of calls after its last view closes before the loop is checked.
        runLoop.run (100);
        EXPECT_TRUE (runLoop.handlers().empty()) << "the plug-in left a handler behind after its last view closed";
        // No timer may stay registered either.
        EXPECT_EQ (runLoop.timerCount(), 0u);
    }
}
