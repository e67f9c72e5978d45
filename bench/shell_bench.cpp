// The shell's costs beside their floors, measured in the same run and the same web view:
//   - a bridge round trip (page -> core -> page) beside a fetch of a static file from the same
//     `app` scheme;
//   - loading the embedded page to its first frame beside loading an empty page.
// Needs an X display: run it through tests/support/with-display.sh.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "embedded_ui/embedded_ui.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/main_thread.hpp"

namespace {

using namespace vantorelle;
using shell::gtk::post_to_main;

WebKitWebView* web_view = nullptr;

// Runs `script` (an async function body) in the page and waits for it to settle.
void run_in_page(const std::string& script) {
  std::promise<void> done;
  post_to_main([&] {
    webkit_web_view_call_async_javascript_function(
        web_view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, nullptr);
          if (value != nullptr) {
            g_object_unref(value);
          }
          static_cast<std::promise<void>*>(data)->set_value();
        },
        &done);
  });
  done.get_future().wait();
}

struct PageLoad {
  std::promise<void> finished;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) {
    static_cast<PageLoad*>(data)->finished.set_value();
  }
}

// Loads a page (a URI, or HTML text when `html` is set) and waits for its first frame.
void load_to_first_frame(const std::string& uri, bool html) {
  PageLoad load;
  gulong handler = 0;
  post_to_main([&] {
    handler = g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &load);
    if (html) {
      webkit_web_view_load_html(web_view, "<!doctype html><html><body></body></html>",
                                "app://localhost/empty.html");
    } else {
      webkit_web_view_load_uri(web_view, uri.c_str());
    }
  });
  load.finished.get_future().wait();
  post_to_main([&] { g_signal_handler_disconnect(web_view, handler); });
  run_in_page("await new Promise((resolve) => requestAnimationFrame(() => resolve()));");
}

void BM_BridgeRoundTrip(benchmark::State& state) {
  for (auto _ : state) {
    run_in_page("await (await fetch('/__ipc/ping', {method: 'POST', body: '{}'})).json();");
  }
}
BENCHMARK(BM_BridgeRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_StaticFileFetch_Floor(benchmark::State& state) {
  for (auto _ : state) {
    run_in_page("await (await fetch('/index.html')).text();");
  }
}
BENCHMARK(BM_StaticFileFetch_Floor)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PageToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    load_to_first_frame("app://localhost/index.html", false);
  }
}
BENCHMARK(BM_PageToFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EmptyPageToFirstFrame_Floor(benchmark::State& state) {
  for (auto _ : state) {
    load_to_first_frame("", true);
  }
}
BENCHMARK(BM_EmptyPageToFirstFrame_Floor)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "shell_bench needs an X display (tests/support/with-display.sh)" << std::endl;
    return 1;
  }
  shell::gtk::mark_main_thread();
  // The same scheme and bridge as the program, with a core that answers one command.
  shell::gtk::AppScheme scheme(embedded_ui_files(),
                               [](WebKitWebView*, const std::string& name, const nlohmann::json&,
                                  const shell::Reply& reply) {
                                 if (name == "ping") {
                                   reply(nlohmann::json());
                                 } else {
                                   reply.fail(shell::STATUS_NOT_FOUND, shell::not_found_text(name));
                                 }
                               });
  scheme.register_on(webkit_web_context_get_default());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 560, 380);
  web_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  gtk_widget_show_all(window);

  std::thread runner([] {
    load_to_first_frame("app://localhost/index.html", false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    post_to_main([] { gtk_main_quit(); });
  });
  gtk_main();
  runner.join();
  return 0;
}
