// Fake host seams for the engine's tests: they record every fscommand, URL and quality
// toggle a movie sends out, in order.
#pragma once
#include <string>
#include <vector>

#include "flash/Player.h"

namespace swftest {

struct FakeHost : flash::FSCommandSink, flash::NavigationSink, flash::QualitySink {
  std::vector<std::string> calls;  // "fs <command>|<args>", "url <url>|<target>", "quality"
  void fsCommand(const std::string& command, const std::string& args) override {
    calls.push_back("fs " + command + "|" + args);
  }
  void getURL(const std::string& url, const std::string& target) override {
    calls.push_back("url " + url + "|" + target);
  }
  void toggleQuality() override { calls.push_back("quality"); }
  flash::Hosts hosts() {
    flash::Hosts h;
    h.fscommands = this;
    h.navigation = this;
    h.quality = this;
    return h;
  }
};

}  // namespace swftest
