/*
 * Keeps one current application and drives its life. exec raises open with the command line,
 * enters the event loop only if open neither halted nor asked to quit, then runs close if no halt
 * ran it already. Runtime errors come in through routeError, which records them and raises
 * systemerror, or halts through haltClose when there is no handler or the handler itself failed.
 * Without an application, errors are kept in a static list and printed to stderr. The flags
 * halted_, quitRequested_, closeRan_ and inSystemError_ keep close from running twice and
 * systemerror from recursing.
 */
#include "runtime/core/Application.h"

#include <iostream>

#include "runtime/core/Dispatch.h"
#include "runtime/core/DispatchState.h"
#include "runtime/core/EventQueue.h"

namespace runtime {
namespace {

Application* g_application = nullptr;

std::vector<ErrorInfo>& unhandled() {
    static std::vector<ErrorInfo> errors;
    return errors;
}

}  // namespace

Application::Application(std::string className) : Object(std::move(className)) {
    g_application = this;
    // Drops a quit that an earlier application asked for, so this one's loop can run.
    EventLoop::reset();
}

Application::~Application() {
    // Clears the pointer only if it is still this one, so an application constructed later stays
    // current.
    if (g_application == this) g_application = nullptr;
    EventLoop::reset();
}

Application* Application::instance() { return g_application; }

int Application::exec(std::string_view commandLine) {
    quitRequested_ = false;
    runGuarded([&] { trigger("open", {Value(commandLine)}); });
    if (!halted_ && !quitRequested_) EventLoop::run();
    if (!closeRan_) runClose();
    return 0;
}

void Application::quit() {
    quitRequested_ = true;
    EventLoop::quit();
}

void Application::runClose() {
    closeRan_ = true;
    runGuarded([&] { trigger("close"); });
}

void Application::haltClose() {
    if (!halted_) {
        halted_ = true;
        EventQueue::clear();
        // From inside `close` (an error while closing) the close is not entered again.
        if (!closeRan_) runClose();
        EventLoop::quit();
    }
    // Thrown only inside a dispatch (depth above 0), where it abandons the running script; at top
    // level there is nothing to unwind.
    if (detail::depth() > 0) throw detail::HaltUnwind{};
}

void Application::routeError(const RuntimeError& error) {
    Application* app = g_application;
    const ErrorInfo& info = error.info();
    if (!app) {
        unhandled().push_back(info);
        std::cerr << "runtime error in " << info.object << "." << info.event << " line " << info.line << ": "
                  << info.text << "\n";
        return;
    }
    app->error_ = info;
    ++app->errorCount_;
    // inSystemError_ is set while systemerror runs, so an error raised from the handler halts
    // instead of re-entering it.
    if (app->inSystemError_ || !app->hasEvent("systemerror")) {
        std::cerr << "runtime error in " << info.object << "." << info.event << " line " << info.line << ": "
                  << info.text << "\n";
        runGuarded([&] { app->haltClose(); });
        return;
    }
    app->inSystemError_ = true;
    runGuarded([&] { app->trigger("systemerror"); });
    app->inSystemError_ = false;
}

const std::vector<ErrorInfo>& Application::unhandledErrors() { return unhandled(); }

}  // namespace runtime
