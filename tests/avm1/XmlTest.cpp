// XML documents in scripts: parsing with the player's status codes, serialising, the node
// getters and tree edits, the budget on hostile documents, and XMLSocket's refusal.
#include <gtest/gtest.h>

#include "Assembler.h"
#include "flash/LoadHost.h"
#include "flash/avm1/builtins/XmlText.h"

using namespace avm1test;

namespace {

// x = new XML(); x.ignoreWhite = white; x.parseXML(text); trace(x); trace(x.status)
Asm parseAndTrace(const std::string& text, bool white) {
  Asm a;
  a.push({"x", 0, "XML"}).op(0x40).op(0x1D);
  a.getVar("x").push({"ignoreWhite", white}).op(0x4F);
  a.push({text, 1}).getVar("x").push({"parseXML"}).op(0x52).op(0x17);
  a.traceVar("x");
  a.getVar("x").push({"status"}).op(0x4E).trace();
  return a;
}

// trace(<expression on x>) for a chain of member names: "firstChild.nodeName".
Asm traceChain(const std::string& chain) {
  Asm a;
  a.getVar("x");
  size_t start = 0;
  // The condition includes start equal to the length, so the piece after the last dot is pushed
  // too; "a.b" pushes "a" and then "b".
  while (start <= chain.size()) {
    size_t dot = chain.find('.', start);
    if (dot == std::string::npos) dot = chain.size();
    a.push({chain.substr(start, dot - start)}).op(0x4E);
    start = dot + 1;
  }
  return a.trace();
}

// x.<path>.<method>(args...) with string arguments, result dropped.
Asm callOn(const std::string& path, const std::string& method, const std::vector<std::string>& args) {
  Asm a;
  // Arguments are pushed last-first. "x." starts a path from x, "$name" reads a variable, and
  // anything else is a string literal.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    if (it->rfind("x.", 0) == 0) {
      a.getVar("x");
      std::string chain = it->substr(2);
      size_t start = 0;
      while (start <= chain.size()) {
        size_t dot = chain.find('.', start);
        if (dot == std::string::npos) dot = chain.size();
        a.push({chain.substr(start, dot - start)}).op(0x4E);
        start = dot + 1;
      }
    } else if ((*it)[0] == '$') {
      a.getVar(it->substr(1));
    } else {
      a.push({*it});
    }
  }
  a.push({(int)args.size()}).getVar("x");
  size_t start = 0;
  // An empty path calls the method on x itself; without the empty check, one empty member name
  // would be read.
  while (!path.empty() && start <= path.size()) {
    size_t dot = path.find('.', start);
    if (dot == std::string::npos) dot = path.size();
    a.push({path.substr(start, dot - start)}).op(0x4E);
    start = dot + 1;
  }
  return a.push({method}).op(0x52).op(0x17);
}

Asm newXml(const std::string& text) {
  Asm a;
  // x = new XML(text), with the text as the constructor's only argument.
  a.push({"x", text, 1, "XML"}).op(0x40).op(0x1D);
  return a;
}

}  // namespace

TEST(Xml, ParsesAndWritesBackWithThePlayersStatus) {
  struct {
    const char* text;
    bool ignoreWhite;
    const char* written;
    int status;
  } cases[] = {
      {"<a><b/></a>", false, "<a><b /></a>", 0},
      {"<a x='1' y=\"2\">t</a>", false, "<a x=\"1\" y=\"2\">t</a>", 0},
      {"<a>&lt;&#65;&#x42;&amp;&quot;&apos;&gt;</a>", false, "<a>&lt;AB&amp;&quot;&apos;&gt;</a>", 0},
      {"<a>&</a>", false, "<a>&amp;</a>", 0},
      {"<a &amp;='&lt;'/>", false, "<a &=\"&lt;\" />", 0},
      {"<a>&bogus;</a>", false, "<a>&amp;bogus;</a>", 0},
      {"<a> <b/> </a>", false, "<a> <b /> </a>", 0},
      {"<a> <b/> </a>", true, "<a><b /></a>", 0},
      {"<a><![CDATA[<x>&amp;]]></a>", false, "<a>&lt;x&gt;&amp;amp;</a>", 0},
      {"<a><!-- c --><b/></a>", false, "<a><b /></a>", 0},
      {"<?xml v ?><!DOCTYPE d><a/>", false, "<?xml v ?><!DOCTYPE d><a />", 0},
      {"<a/ ></a/>", false, "<a/ />", -10},
      // Errors: what parsed before the error stays.
      {"<a><![CDATA[x</a>", false, "<a />", -2},
      {"<a/><?xml A", false, "<a />", -3},
      {"<a/><!DOCTYPE A", false, "<a />", -4},
      {"<a/><!-- <b/>", false, "<a />", -5},
      {"<a A/><b/>", false, "", -6},
      {"<a A=x></a>", false, "", -6},
      {"<>a", false, "", -6},
      {"<a", false, "", -6},
      {"</a", false, "", -6},
      {"<a A='x></a>", false, "", -8},
      {"<a>", false, "<a />", -9},
      {"<a><b></a><c/>", false, "<a><b /></a>", -9},
      {"<b><c/></a>", false, "<b><c /></b>", -10},
      {"</a>", false, "", -10},
  };
  for (auto& c : cases) {
    auto out = run(parseAndTrace(c.text, c.ignoreWhite), 8);
    // Each row must produce exactly two lines: the written document and its status.
    EXPECT_EQ(out, (Lines_{c.written, std::to_string(c.status)})) << c.text;
  }
}

TEST(Xml, NodeGettersAndEdits) {
  struct {
    const char* name;
    Asm code;
    Lines_ expected;
  } cases[] = {
      {"getters",
       newXml("<p:a xmlns:p='urn:x' k='v'>t<b/></p:a>")
           .append(traceChain("firstChild.nodeName"))
           .append(traceChain("firstChild.nodeType"))
           .append(traceChain("firstChild.prefix"))
           .append(traceChain("firstChild.localName"))
           .append(traceChain("firstChild.namespaceURI"))
           .append(traceChain("firstChild.attributes.k"))
           .append(traceChain("firstChild.firstChild.nodeValue"))
           .append(traceChain("firstChild.firstChild.nodeType"))
           .append(traceChain("firstChild.firstChild.nextSibling.nodeName"))
           .append(traceChain("firstChild.lastChild.previousSibling.nodeValue"))
           .append(traceChain("firstChild.childNodes.length"))
           .append(traceChain("firstChild.parentNode.nodeName"))
           .append(traceChain("firstChild.firstChild.previousSibling")),
       {"p:a", "1", "p", "a", "urn:x", "v", "t", "3", "b", "t", "2", "null", "null"}},
      {"appendChild moves no node that has a parent, and none under itself",
       newXml("<a><b/></a><c/>")
           .append(callOn("lastChild", "appendChild", {"x.firstChild.firstChild"}))
           .append(callOn("firstChild", "appendChild", {"x.firstChild"}))
           .traceVar("x"),
       {"<a><b /></a><c />"}},
      {"removeNode, then insertBefore; a node with a parent stays put",
       newXml("<a/><b/><c/>")
           .push({"c", "x"}).op(0x1C).push({"lastChild"}).op(0x4E).op(0x1D)
           .append(callOn("lastChild", "removeNode", {}))
           .traceVar("x")
           .append(callOn("", "insertBefore", {"$c", "x.firstChild"}))
           .traceVar("x")
           .append(traceChain("childNodes.length"))
           .append(callOn("", "insertBefore", {"x.lastChild", "x.firstChild"}))
           .append(callOn("", "insertBefore", {"$c", "x.firstChild.firstChild"}))
           .traceVar("x")
           .append(traceChain("firstChild.nextSibling.nodeName")),
       {"<a /><b />", "<c /><a /><b />", "3", "<c /><a /><b />", "a"}},
      {"cloneNode deep and shallow",
       newXml("<a k='1'><b>t</b></a>")
           .push({"y", 1, 1, "x"}).op(0x1C).push({"firstChild"}).op(0x4E).push({"cloneNode"}).op(0x52).op(0x1D)
           .traceVar("y")
           .push({"y"}).op(0x1C).push({"parentNode"}).op(0x4E).trace()
           .push({false, 1, "x"}).op(0x1C).push({"firstChild"}).op(0x4E).push({"cloneNode"}).op(0x52).trace(),
       {"<a k=\"1\"><b>t</b></a>", "null", "<a k=\"1\" />"}},
      {"a named document writes itself as an element",
       newXml("<a/>").getVar("x").push({"nodeName", "doc"}).op(0x4F).traceVar("x"),
       {"<doc><a /></doc>"}},
      {"default onData parses, marks loaded and calls onLoad",
       newXml("")
           .getVar("x").push({"onLoad"})
           .function("", {"ok"}, Asm().push({"ok"}).op(0x1C).trace().traceVar("x").getVar("x").push({"loaded"}).op(0x4E).trace())
           .op(0x4F)
           .append(callOn("", "onData", {"<q/>"}))
           .push({0, "x"}).op(0x1C).push({"onData"}).op(0x52).op(0x17),
       {"true", "<q />", "true", "false", "<q />", "true"}},
      {"createElement and createTextNode",
       newXml("")
           .push({"n", "e", 1, "x"}).op(0x1C).push({"createElement"}).op(0x52).op(0x1D)
           .push({"<&>", 1, "x"}).op(0x1C).push({"createTextNode"}).op(0x52)
           .push({1, "n"}).op(0x1C).push({"appendChild"}).op(0x52).op(0x17)
           .traceVar("n"),
       {"<e>&lt;&amp;&gt;</e>"}},
  };
  // Every case runs at SWF version 8.
  for (auto& c : cases) EXPECT_EQ(run(c.code, 8), c.expected) << c.name;
}

TEST(Xml, HostileDocumentsStayWithinTheBudget) {
  // Deep nesting: parsing, writing, cloning and freeing use no native recursion. The text
  // is doubled up in script (an action record holds at most 64 KB).
  const int doublings = 16, depth = 1 << doublings;
  flash::Limits roomy;
  // Both limits sit one above depth, so the full document parses; the next lines show that parsing
  // reports status 0.
  roomy.maxXmlDepth = (size_t)depth + 1;
  roomy.maxXmlNodes = (size_t)depth + 1;
  Asm code;
  code.push({"s", "<a>"}).op(0x1D).push({"e", "</a>"}).op(0x1D).push({"i", 0}).op(0x1D);
  code.label("top");
  code.push({"s"}).getVar("s").getVar("s").op(0x47).op(0x1D);
  code.push({"e"}).getVar("e").getVar("e").op(0x47).op(0x1D);
  // i counts the doublings; the loop jumps back while i is below doublings, so s ends as 65536
  // copies of "<a>".
  code.push({"i"}).getVar("i").op(0x50).op(0x1D);
  code.getVar("i").push({doublings}).op(0x48).ifTrue("top");
  code.push({"x"}).getVar("s").getVar("e").op(0x47).push({1, "XML"}).op(0x40).op(0x1D);
  code.getVar("x").push({"status"}).op(0x4E).trace();
  // Each level writes 7 characters, except that the innermost "<a></a>" becomes "<a />", which
  // saves 2: 65536*7-2 = 458750.
  code.push({0, "x"}).op(0x1C).push({"toString"}).op(0x52).push({"length"}).op(0x4E).trace();
  // The deep clone's result is dropped; what matters is that cloning a tree this deep completes.
  code.push({true, 1, "x"}).op(0x1C).push({"cloneNode"}).op(0x52).op(0x17);
  EXPECT_EQ(run(code, 8, 0, roomy), (Lines_{"0", std::to_string(depth * 7 - 2)}));

  struct {
    const char* name;
    size_t maxDepth, maxNodes;
    std::string text;
  } caps[] = {
      {"depth", 4, 1000, "<a><a><a><a><a></a></a></a></a></a>"},
      {"nodes", 1000, 3, "<a/><a/><a/><a/>"},
  };
  for (auto& c : caps) {
    flash::Limits small;
    small.maxXmlDepth = c.maxDepth;
    small.maxXmlNodes = c.maxNodes;
    std::vector<std::string> warnings;
    auto out = run(parseAndTrace(c.text, false), 8, 0, small, &warnings);
    ASSERT_EQ(out.size(), 2u) << c.name;
    // Hitting either cap sets status -7 and adds at least one warning.
    EXPECT_EQ(out[1], "-7") << c.name;
    EXPECT_FALSE(warnings.empty()) << c.name;
  }
}

TEST(Xml, EscapingRoundTrips) {
  struct {
    const char* raw;
    const char* escaped;
  } cases[] = {
      {"plain", "plain"},
      {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;"},
      {"&amp;", "&amp;amp;"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(flash::avm1::xmlEscape(c.raw), c.escaped);
    EXPECT_EQ(flash::avm1::xmlUnescape(c.escaped), c.raw);
  }
  // A reference to zero, one past 0x10FFFF, an empty one, or one with trailing non-digits is left
  // as written.
  EXPECT_EQ(flash::avm1::xmlUnescape("&#0;&#x110000;&#;&#12a;"), "&#0;&#x110000;&#;&#12a;");
  // Decoded references come out as UTF-8: two bytes for 233 and three for 0x20AC.
  EXPECT_EQ(flash::avm1::xmlUnescape("&#233;&#x20AC;"), "\xC3\xA9\xE2\x82\xAC");
}

TEST(XmlSocket, ConnectionsAreRefusedOnALaterTick) {
  Asm code;
  code.push({"s", 0, "XMLSocket"}).op(0x40).op(0x1D);
  code.getVar("s").push({"onConnect"}).function("", {"ok"}, Asm().push({"connected: "}).push({"ok"}).op(0x1C).op(0x47).trace()).op(0x4F);
  // connect("example.com", 1024) returns true at once; the refusal arrives later as
  // onConnect(false).
  code.push({1024, "example.com", 2, "s"}).op(0x1C).push({"connect"}).op(0x52).trace();
  code.push({"<m/>", 1, "s"}).op(0x1C).push({"send"}).op(0x52).op(0x17);
  code.push({0, "s"}).op(0x1C).push({"close"}).op(0x52).op(0x17);
  code.traceValue("script done");
  EXPECT_EQ(run(code, 8, 0), (Lines_{"true", "script done"}));
  // The runs differ only in their third argument, and only the run with 1 sees "connected: false".
  EXPECT_EQ(run(code, 8, 1), (Lines_{"true", "script done", "connected: false"}));
}

namespace {

// A peer that hands the movie one chunk per poll and hangs up after the last one (unless
// told to wait); it keeps what the movie sent.
struct Peer : flash::SocketHost {
  // Chunks are handed out in order, one per poll.
  std::vector<std::string> chunks;
  bool hangUp = true;
  std::string sent;
  bool movieClosed = false;
  std::string host;
  int port = 0;
  struct Link : flash::SocketConnection {
    Peer& p;
    size_t next = 0;
    explicit Link(Peer& peer) : p(peer) {}
    // Everything the movie sends is appended to sent in order, so a test can compare the whole
    // byte stream.
    void send(std::span<const uint8_t> b) override { p.sent.append(b.begin(), b.end()); }
    // Poll returns true while chunks remain; after the last one it returns false, which is the
    // hang-up, unless hangUp was cleared.
    bool poll(std::vector<uint8_t>& out) override {
      if (next < p.chunks.size()) {
        const std::string& c = p.chunks[next++];
        out.insert(out.end(), c.begin(), c.end());
        return true;
      }
      return !p.hangUp;
    }
    void close() override { p.movieClosed = true; }
  };
  // Records the host and port; the returned Link refers back to this peer, so the peer must
  // outlive the player.
  std::unique_ptr<flash::SocketConnection> connect(const std::string& h, int pt) override {
    host = h;
    port = pt;
    return std::make_unique<Link>(*this);
  }
};

std::vector<std::string> runWithPeer(const Asm& code, Peer& peer, int ticks) {
  swftest::MovieW m;
  m.version = 8;
  m.add(swftest::tag(12, code.bytes()));
  m.frame();
  m.frame();
  Lines sink;
  flash::Hosts hosts;
  hosts.trace = &sink;
  hosts.sockets = &peer;
  flash::Player p(hosts);
  // A failed load returns one marker line, so the comparisons fail visibly instead of passing on
  // empty output.
  if (!p.load(m.build())) return {"<load failed>"};
  for (int i = 0; i < ticks; ++i) p.Tick();
  return sink.lines;
}

// s = new XMLSocket(); s.<event> = function(v) { trace("<event> " + v) } for each event,
// then `then`, then s.connect("example.com", 2000); the movie stays on its first frame.
Asm socketScript(std::initializer_list<const char*> events, const Asm& then = Asm()) {
  Asm code;
  code.op(0x07);  // stop: the script runs once
  code.push({"s", 0, "XMLSocket"}).op(0x40).op(0x1D);
  for (const char* e : events)
    code.getVar("s").push({e}).function("", {"v"}, Asm().push({std::string(e) + " "}).push({"v"}).op(0x1C).op(0x47).trace()).op(0x4F);
  code.append(then);
  code.push({2000, "example.com", 2, "s"}).op(0x1C).push({"connect"}).op(0x52).op(0x17);
  return code;
}

}  // namespace

TEST(XmlSocket, MessagesEndAtZeroBytesAcrossChunks) {
  Peer peer;
  peer.chunks = {std::string("\0a", 2), "b", std::string("c\0d\0\0e", 6)};
  // One chunk a tick, then the hang-up. onConnect sends a message: text and a zero byte.
  Asm send;
  send.getVar("s").push({"onConnect"}).function("", {"ok"}, Asm().push({"ok"}).op(0x1C).trace().push({"hi", 1, "s"}).op(0x1C).push({"send"}).op(0x52).op(0x17)).op(0x4F);
  Asm code = socketScript({"onData", "onClose"}, send);
  // With zero ticks nothing is traced: loading alone does not run the script.
  EXPECT_EQ(runWithPeer(code, peer, 0), Lines_{});
  // The copy gives the second run its own record of sent bytes, host and port.
  Peer again = peer;
  // Messages end at each zero byte. "\0" gives an empty message, then a, b and c join across
  // chunks into "abc", then "d", then an empty one; the trailing "e" has no zero and is never
  // delivered before onClose.
  EXPECT_EQ(runWithPeer(code, again, 4),
            (Lines_{"true", "onData ", "onData abc", "onData d", "onData ", "onClose undefined"}));
  // send appends a zero byte after "hi".
  EXPECT_EQ(again.sent, std::string("hi\0", 3));
  EXPECT_EQ(again.host, "example.com");
  EXPECT_EQ(again.port, 2000);
}

TEST(XmlSocket, DefaultOnDataParsesForOnXml) {
  Peer peer;
  peer.chunks = {std::string("<a><b></b></a>\0", 15)};
  // Without a script onData, the received text is parsed and passed to onXML as a document.
  EXPECT_EQ(runWithPeer(socketScript({"onXML"}), peer, 1), (Lines_{"onXML <a><b /></a>"}));
}

TEST(XmlSocket, ClosingInAHandlerStopsDeliveryWithoutOnClose) {
  Peer peer;
  peer.chunks = {std::string("one\0two\0", 8)};
  Asm close;
  close.getVar("s").push({"onData"}).function("", {"v"}, Asm().push({"v"}).op(0x1C).trace().push({0, "s"}).op(0x1C).push({"close"}).op(0x52).op(0x17)).op(0x4F);
  // Closing inside the first onData stops the second message, onClose is never called, and the
  // peer sees the close.
  EXPECT_EQ(runWithPeer(socketScript({"onClose"}, close), peer, 3), (Lines_{"one"}));
  EXPECT_TRUE(peer.movieClosed);
}
