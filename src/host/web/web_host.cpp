#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/cp437.h"
#include "console/detail/file_state.h"
#include "console/keyboard.h"
#include "host/web/browser_keys.h"
#include "host/web/png_stream.h"
#include "media/png_file.h"
#include "media/results_file.h"
#include "media/wav_file.h"

// The page's side of the host, in web/library_tonalvia.js.
extern "C" {
int tonalvia_js_attach(const std::uint8_t* pixels, const std::uint32_t* colours,
                       const std::uint64_t* version);
int tonalvia_js_lead_ms();
int tonalvia_js_start_ms();
void tonalvia_js_sleep(double ms, int wakeOnSound);
void tonalvia_js_report(double* out, int wanted);
void tonalvia_js_feed(const float* samples, std::uint32_t frames, double workletFrame,
                      std::uint32_t generation, int open);
void tonalvia_js_screen_changed();
void tonalvia_js_started();
int tonalvia_js_settings_size();
void tonalvia_js_settings_read(char* out);
int tonalvia_js_settings_replace(const char* bytes, int size);
void tonalvia_js_ended(int status, int stoppedByHost);
void tonalvia_js_result(const char* line);
}

namespace tonalvia::web {
namespace {

WebHost* theHost = nullptr;
// What the worklet played, for the page's recording: it outlives the host, as a recording may be
// asked for after the program's end.
std::unique_ptr<SoundLog> theLog;
// The worklet keeps its last 10 minutes; the log a little more of heard frames, since some
// rendered ones are never played (the lead when a run of the worklet ends, blocks that came late).
constexpr std::uint64_t kKeptSeconds = 600 + 30;

// While the program is busy (a sweep queues tones between its polls), return to the browser at
// least this often, so that the page's key events and frames are never held up for long.
constexpr double kBusySliceMs = 8;
// How often a busy program's polls service the sound: well inside the lead the synthesiser
// renders ahead (SoundClock::kLeadMs).
constexpr double kBusyServiceMs = 1;
// How long one wait for a free slot of the tone queue may last while no sound is heard: the
// page's clock then consumes the queue, and a slot frees within a tone unit or two.
constexpr double kToneSlotWaitMs = 4;
// Longest single wait: the page's clock and its timers stay in step even when nothing wakes us.
constexpr double kMaxSleepMs = 250;
// A held program's waits: long, as a hidden page should cost nothing.
constexpr double kHeldSleepMs = 10000;
// The longest block handed to the worklet at once.
constexpr std::uint64_t kMaxBlock = 4096;

}  // namespace

constexpr int kCtrl = 1, kAlt = 2, kMeta = 4, kAltGraph = 8;

WebHost::WebHost(std::string settingsName) : settingsName_(std::move(settingsName)) {
  theHost = this;
}

WebHost::~WebHost() {
  if (theHost == this) theHost = nullptr;
}

WebHost* WebHost::instance() {
  return theHost;
}

void WebHost::attach(const Attachment& pc) {
  pc_ = &pc;
  const Screen& screen = pc.screen;
  updateColours();
  sampleRate_ = tonalvia_js_attach(screen.pixels.data(), colours_.data(), &screen.version);
  synth_ = std::make_unique<Synthesizer>(pc.tones, sampleRate_);
  theLog = std::make_unique<SoundLog>(sampleRate_,
                                      kKeptSeconds * static_cast<std::uint64_t>(sampleRate_));
  const int leadMs = tonalvia_js_lead_ms();
  const int startMs = tonalvia_js_start_ms();
  clock_ = std::make_unique<SoundClock>(
      sampleRate_, leadMs > 0 ? static_cast<std::uint64_t>(leadMs) : SoundClock::kLeadMs,
      startMs > 0 ? static_cast<std::uint64_t>(startMs) : SoundClock::kStartMs);
  block_.resize(kMaxBlock);
  startMs_ = emscripten_get_now();
  lastYieldMs_ = startMs_;
}

Time WebHost::now() {
  const double ms = (still_ ? stillAtMs_ : emscripten_get_now()) - startMs_;
  // Milliseconds of a double are exact to well below a microsecond for years of running.
  return static_cast<Time>(std::floor(ms * (static_cast<double>(kTimePerSecond) / 1000.0)));
}

std::uint64_t WebHost::pageFrames(Time t) const {
  return samplesBefore(t, sampleRate_);
}

void WebHost::feedSound(Filling filling) {
  // Sound is wanted while tones are queued and until what the worklet holds has fallen silent.
  const bool wanted = pc_->tones.size() > 0 || (clock_->audible() && !soundOpen_);
  double r[4];
  tonalvia_js_report(r, wanted ? 1 : 0);
  WorkletReport report;
  report.running = r[0] != 0;
  report.held = r[1] != 0;
  report.generation = static_cast<std::uint32_t>(r[2]);
  report.frames = static_cast<std::uint64_t>(r[3]);
  // Sound asked for and on its way: the program's time waits for it, as the tone queue's clock
  // does, so that the first tone is heard whole and nothing the program times runs on unheard.
  standStill(kSoundStarting, report.held && wanted);
  // One reading of the clock for the whole service: a sweep services at every tone.
  const Time t = now();
  // A silence the worklet plays on past what was rendered is meant only while nothing is queued:
  // a tone queued since is to be heard from its start, not passed over with the silence.
  const bool open = soundOpen_ && pc_->tones.size() == 0;
  const std::uint64_t played = clock_->update(pageFrames(t), report, synth_->position(), open);
  keepBehindSound(wanted, t);
  // What the clock has passed without being rendered was never heard: it only moves the queue on.
  if (synth_->position() < played)
    theLog->render(*synth_, pc_->tones, nullptr, played - synth_->position());
  if (!clock_->audible()) return;
  theLog->mapped(clock_->generation(), clock_->workletBase(), clock_->audioBase());
  if (clock_->began()) {
    // The frames before the run's first sound: silence that the worklet holds as written.
    const std::uint64_t first = clock_->workletFrame(synth_->position());
    tonalvia_js_feed(nullptr, static_cast<std::uint32_t>(clock_->startMargin()),
                     static_cast<double>(first - clock_->startMargin()), clock_->generation(), 1);
  }
  // A program in the middle of queuing tones (a sweep fills the queue a step at a time) has not
  // queued the rest yet: what is rendered now would end its sound where the queue ends for this
  // moment, and the tones queued a moment later would follow a silence nobody meant (the
  // worklet's frames move on in bursts, and one that lands between two steps moves the target
  // by 20 ms). Unless the worklet would run short, the rendering waits for the program's wait.
  if (filling == Filling::kQueuing && !clock_->runningShort(synth_->position())) return;
  std::uint64_t target = clock_->renderTarget();
  // Nor does the rendering run past what the queued tones settle while the program is filling
  // the queue: the lead may be longer than the queue holds (32 tones of a sweep last 55 ms, of
  // the generator's highest tones 18 ms), and a lead rendered in one go would end the sound
  // where the queue ends for now, with a fall and a silence before the tones the program queues
  // the moment their slots free. The program queues them, and the next service goes on. Where
  // the queued tones settle nothing ahead (tones too short to outlast a ramp), waiting would
  // free no slot: the rendering goes on as if nothing followed.
  if (filling != Filling::kNo) {
    const std::uint64_t settled = synth_->settledUntil();
    if (settled > synth_->position()) target = std::min(target, settled);
  }
  while (synth_->position() < target) {
    const std::uint64_t from = synth_->position();
    const std::size_t n = static_cast<std::size_t>(std::min(target - from, kMaxBlock));
    theLog->render(*synth_, pc_->tones, block_.data(), n);
    const bool silent = std::all_of(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(n),
                                    [](float s) { return s == 0.0f; });
    // A silent block with nothing queued after it stays silent until the program queues a tone,
    // and the program runs only when we do: the worklet may play silence on past its end.
    soundOpen_ = silent && pc_->tones.size() == 0;
    tonalvia_js_feed(silent ? nullptr : block_.data(), static_cast<std::uint32_t>(n),
                     static_cast<double>(clock_->workletFrame(from)), clock_->generation(),
                     soundOpen_ ? 1 : 0);
  }
}

void WebHost::updateColours() {
  for (int i = 0; i < 16; ++i) {
    const Rgb c = rgbOfDisplayColour(pc_->screen.palette[i]);
    // A canvas pixel's bytes in memory order: red, green, blue, alpha.
    colours_[i] = 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
  }
}

void WebHost::service(Filling filling) {
  feedSound(filling);
  presentScreen();
}

void WebHost::presentScreen() {
  if (pc_->screen.version != presentedVersion_) {
    presentedVersion_ = pc_->screen.version;
    updateColours();
    tonalvia_js_screen_changed();
  }
}

void WebHost::sleep(double ms, bool wakeOnSound) {
  tonalvia_js_sleep(std::clamp(ms, 0.0, kMaxSleepMs), wakeOnSound ? 1 : 0);
  lastYieldMs_ = emscripten_get_now();
}

void WebHost::hold(bool on) {
  held_ = on;
  standStill(kPageHidden, on);
}

void WebHost::standStill(unsigned reason, bool on) {
  const unsigned before = still_;
  still_ = on ? (still_ | reason) : (still_ & ~reason);
  // Asked at every service, for every tone of a sweep: the clock is read only when time starts
  // or stops standing still.
  if ((before != 0) == (still_ != 0)) return;
  const double ms = emscripten_get_now();
  if (!before && still_)
    stillAtMs_ = ms;
  else if (before && !still_)
    startMs_ += ms - stillAtMs_;  // the time stood still never passed for the program
}

void WebHost::keepBehindSound(bool wanted, Time t) {
  if (!clock_->audible()) {
    anchored_ = false;
    return;
  }
  if (!anchored_ || anchorGeneration_ != clock_->generation()) {
    anchored_ = true;
    anchorGeneration_ = clock_->generation();
    anchorTime_ = t;
    anchorPlayed_ = clock_->played();
    return;
  }
  if (!wanted || still_) return;
  // The frames played since the run began, as the program's time.
  const double playedMs = static_cast<double>(clock_->played() - anchorPlayed_) * 1000.0 /
                          static_cast<double>(sampleRate_);
  const double sinceMs =
      static_cast<double>(t - anchorTime_) * 1000.0 / static_cast<double>(kTimePerSecond);
  const double ahead = sinceMs - playedMs - kAheadToleranceMs;
  // A worklet that plays slower than the clock (a sink that falls behind, a late audio thread)
  // slows the program down with it rather than letting tones pass unplayed.
  if (ahead > 0) startMs_ += ahead;
}

void WebHost::standStillWhileHeld() {
  // Nothing is serviced meanwhile: the tone queue moves only when the program's time does. The
  // page wakes the wait when it lets go; the long timer only keeps a lost wake from mattering.
  while (held_) tonalvia_js_sleep(kHeldSleepMs, 0);
  lastYieldMs_ = emscripten_get_now();
}

void WebHost::waitUntil(Time t) {
  for (;;) {
    standStillWhileHeld();
    service();
    const Time left = t - now();
    if (left <= 0) return;
    sleep(static_cast<double>(left) * 1000.0 / static_cast<double>(kTimePerSecond),
          clock_->audible() && !soundOpen_);
  }
}

void WebHost::noKeyWaiting() {
  standStillWhileHeld();
  if (!polled_) {
    // Start-up only pauses; the first poll of the keyboard is the main menu's.
    polled_ = true;
    tonalvia_js_started();
  }
  const std::uint64_t version = pc_->screen.version;
  const bool queuing = soundCalls_ != pollSoundCalls_;
  const bool onlyPolling = version == pollVersion_ && !queuing;
  pollVersion_ = version;
  pollSoundCalls_ = soundCalls_;
  if (!onlyPolling) {
    // Busy: the program is doing something between its polls; a sweep queues a tone between
    // each two, some 580 a second. The worklet's frames move only every few milliseconds, and
    // every wait services the sound anyway: here it is serviced at most every kBusyServiceMs.
    const double ms = emscripten_get_now();
    if (ms - lastBusyServiceMs_ >= kBusyServiceMs) {
      lastBusyServiceMs_ = ms;
      feedSound(queuing ? Filling::kQueuing : Filling::kNo);
    }
    presentScreen();
    // Let the page in now and then.
    if (ms - lastYieldMs_ >= kBusySliceMs) sleep(0, false);
    return;
  }
  service();
  // The program does nothing but wait for a key: sleep until one arrives, or until the next
  // clock tick, where a timer event or a counted pause may be due.
  const Time t = now();
  const Time nextTick = (t / kTimePerTick + 1) * kTimePerTick;
  sleep(static_cast<double>(nextTick - t) * 1000.0 / static_cast<double>(kTimePerSecond),
        clock_->audible() && !soundOpen_);
}

void WebHost::waitForToneSlot() {
  standStillWhileHeld();
  service(Filling::kWaitingForSlot);
  if (!pc_->tones.full()) return;
  // While the worklet plays, its next report frees slots; otherwise the page's clock does.
  if (clock_->audible())
    sleep(kMaxSleepMs, true);
  else
    sleep(kToneSlotWaitMs, false);
}

int WebHost::readWholeFile(std::string_view name, std::string& bytes) {
  // The page keeps one file, the settings file; the program names no other.
  if (name != settingsName_) return Host::readWholeFile(name, bytes);
  const int size = tonalvia_js_settings_size();
  if (size < 0) return failure::kFileNotFound;
  bytes.assign(static_cast<std::size_t>(size), '\0');
  tonalvia_js_settings_read(bytes.data());
  return 0;
}

int WebHost::replaceWholeFile(std::string_view name, std::string_view bytes) {
  if (name != settingsName_) return Host::replaceWholeFile(name, bytes);
  return tonalvia_js_settings_replace(bytes.data(), static_cast<int>(bytes.size()));
}

void WebHost::testFinished(const TestResult& result) {
  // The ear field says "beide" here: the page writes its own ear choice into it, as only the page
  // knows which ear the sound went to.
  const media::KeptResult kept{media::localTimestamp(std::time(nullptr)), media::ResultEar::Both,
                               result};
  tonalvia_js_result(media::resultLine(kept).c_str());
}

int WebHost::finish(const ProgramEnd& end) {
  if (pc_) {
    pc_->tones.silence();
    service();
  }
  tonalvia_js_ended(end.status, end.stoppedByHost ? 1 : 0);
  return end.stoppedByHost ? 0 : end.status;
}

int WebHost::internalError(const std::exception& e) {
  std::fprintf(stderr, "tonalvia: internal error: %s\n", e.what());
  return finish(ProgramEnd{1, false});
}

int WebHost::keyDown(const char* code, const char* key, int modifiers, bool repeat) {
  BrowserKey e;
  e.code = code;
  e.key = key;
  e.ctrl = modifiers & kCtrl;
  e.alt = modifiers & kAlt;
  e.meta = modifiers & kMeta;
  e.altGraph = modifiers & kAltGraph;
  const KeyDecision d = decideKey(e);
  if (d.action == KeyAction::Press && pc_) {
    Key k = d.key;
    // The browser marks the system's own auto-repeats, as SDL does in the window.
    k.repeat = repeat;
    pc_->keyboard.press(k);
  }
  return static_cast<int>(d.action);
}

void WebHost::keyUp() {
  if (pc_) pc_->keyboard.release();
}

}  // namespace tonalvia::web

extern "C" {

EMSCRIPTEN_KEEPALIVE int tonalvia_key_down(const char* code, const char* key, int modifiers,
                                           int repeat) {
  tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance();
  return host ? host->keyDown(code, key, modifiers, repeat != 0) : 0;
}

EMSCRIPTEN_KEEPALIVE void tonalvia_hold(int on) {
  if (tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance()) host->hold(on != 0);
}

// The screenshot, in two halves around the browser's compressor (png_stream.h). Each returns the
// bytes' address; their count is tonalvia_png_size() until the next call.
EMSCRIPTEN_KEEPALIVE const char* tonalvia_png_scanlines() {
  tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance();
  if (!host) return nullptr;
  return host->pngPart(tonalvia::web::pngScanlines(host->screen())).data();
}

EMSCRIPTEN_KEEPALIVE const char* tonalvia_png_file(const char* zlib, int size) {
  tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance();
  if (!host) return nullptr;
  const std::string_view stream(zlib, static_cast<std::size_t>(size));
  return host->pngPart(tonalvia::web::pngFile(host->screen(), stream)).data();
}

EMSCRIPTEN_KEEPALIVE int tonalvia_png_size() {
  tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance();
  return host ? static_cast<int>(host->pngPart().size()) : 0;
}

// Every key-down the program takes, as lines "modifiers TAB key TAB action" (modifiers as
// tonalvia_key_down has them; key "Unidentified" is followed by TAB code): what decideKey says for
// each key name and each character of the code page with each combination of modifiers. Any other
// key-down is not the program's. The page decides with it at once whether to keep a key from the
// browser, while the program itself, on its worker, answers the key a moment later.
EMSCRIPTEN_KEEPALIVE const char* tonalvia_key_table() {
  static std::string table;
  if (!table.empty()) return table.c_str();
  std::vector<std::pair<std::string, std::string>> events;  // key, code
  for (const char* name :
       {"Enter",      "Escape", "Backspace", "Tab",    "ArrowUp",  "ArrowDown", "ArrowLeft",
        "ArrowRight", "Home",   "End",       "PageUp", "PageDown", "Insert",    "Delete",
        "F1",         "F2",     "F3",        "F4",     "F5",       "F6",        "F7",
        "F8",         "F9",     "F10",       "F11",    "F12"})
    events.emplace_back(name, "");
  for (const char* code : {"Enter", "NumpadEnter", "Escape", "Backspace", "Tab"})
    events.emplace_back("Unidentified", code);
  for (int b = 32; b < 256; ++b) {
    const char32_t c = tonalvia::unicodeFromCp437(static_cast<unsigned char>(b));
    const std::string utf8 = tonalvia::utf8FromCp437(std::string(1, static_cast<char>(b)));
    if (c != 0) events.emplace_back(utf8, "");
  }
  for (int mods = 0; mods < 16; ++mods) {
    for (const auto& [key, code] : events) {
      tonalvia::web::BrowserKey e;
      e.key = key;
      e.code = code;
      e.ctrl = mods & tonalvia::web::kCtrl;
      e.alt = mods & tonalvia::web::kAlt;
      e.meta = mods & tonalvia::web::kMeta;
      e.altGraph = mods & tonalvia::web::kAltGraph;
      const tonalvia::web::KeyDecision d = tonalvia::web::decideKey(e);
      if (d.action == tonalvia::web::KeyAction::None) continue;
      table += std::to_string(mods) + "\t" + key;
      if (key == "Unidentified") table += "\t" + code;
      table += "\t" + std::to_string(static_cast<int>(d.action)) + "\n";
    }
  }
  return table.c_str();
}

// The WAV header of the media library's writer for a recording the page puts together.
EMSCRIPTEN_KEEPALIVE const unsigned char* tonalvia_wav_header(int rate, int channels,
                                                              double samples) {
  static std::array<unsigned char, tonalvia::media::kWavHeaderSize> header;
  header = tonalvia::media::wavHeader(rate, channels, static_cast<std::uint64_t>(samples));
  return header.data();
}

// The recording: whether the log knows a worklet generation (its frames were played by this
// program), and a stretch of one as it was rendered, in a buffer kept until the next call.
EMSCRIPTEN_KEEPALIVE int tonalvia_recording_knows(double generation) {
  return tonalvia::web::theLog &&
         tonalvia::web::theLog->knows(static_cast<std::uint32_t>(generation));
}

EMSCRIPTEN_KEEPALIVE const float* tonalvia_recording_render(double generation, double workletFrame,
                                                            int frames) {
  static std::vector<float> chunk;
  chunk.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
  if (tonalvia::web::theLog)
    tonalvia::web::theLog->renderAgain(static_cast<std::uint32_t>(generation),
                                       static_cast<std::uint64_t>(workletFrame), chunk.data(),
                                       chunk.size());
  return chunk.data();
}

// The name of a picture or recording saved now, in local time: "tonalvia-….png".
EMSCRIPTEN_KEEPALIVE const char* tonalvia_file_stamp() {
  static std::string name;
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  name = tonalvia::media::screenshotName(local);
  return name.c_str();
}

// The results table's header line, for the page's download.
EMSCRIPTEN_KEEPALIVE const char* tonalvia_results_header() {
  static const std::string header(tonalvia::media::kResultsHeader);
  return header.c_str();
}

EMSCRIPTEN_KEEPALIVE void tonalvia_key_up() {
  if (tonalvia::web::WebHost* host = tonalvia::web::WebHost::instance()) host->keyUp();
}

}  // extern "C"
