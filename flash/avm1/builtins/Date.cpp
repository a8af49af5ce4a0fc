// Date, kept in UTC milliseconds; local time is UTC (the engine has no time zone).
#include <chrono>
#include <cmath>
#include <cstdio>

#include "flash/avm1/builtins/Builtins.h"

namespace flash::avm1 {

namespace {

double daysFromCivil(double y, double m, double d) {
  // m 0-based; months outside 0..11 roll into years. Beyond any representable date the
  // result is NaN, an invalid date.
  if (!std::isfinite(y) || !std::isfinite(m) || !std::isfinite(d) || std::fabs(y) > 1e9 || std::fabs(m) > 1e10)
    return std::nan("");
  y += std::floor(m / 12);
  m = std::fmod(m, 12);
  if (m < 0) m += 12;
  int64_t yy = (int64_t)y - (m < 2 ? 1 : 0);
  int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  int64_t yoe = yy - era * 400;
  int64_t mp = ((int64_t)m + 10) % 12;  // March first; m counts from January = 0
  int64_t doy = (153 * mp + 2) / 5 + 0;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (double)(era * 146097 + doe - 719468) + (d - 1);
}

struct Civil {
  double year, month, day, weekday, hours, minutes, seconds, ms;
};

Civil civil(double t) {
  if (!std::isfinite(t) || std::fabs(t) > 1e18) t = 0;
  double days = std::floor(t / 86400000.0);
  double rem = t - days * 86400000.0;
  int64_t z = (int64_t)days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  Civil c;
  c.year = (double)(y + (m <= 2 ? 1 : 0));
  c.month = (double)(m - 1);
  c.day = (double)d;
  double wd = std::fmod(days + 4, 7);
  c.weekday = wd < 0 ? wd + 7 : wd;
  c.hours = std::floor(rem / 3600000);
  c.minutes = std::floor(std::fmod(rem, 3600000) / 60000);
  c.seconds = std::floor(std::fmod(rem, 60000) / 1000);
  c.ms = std::fmod(rem, 1000);
  return c;
}

double nowMs() {
  return (double)std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

double makeTime(Vm& vm, std::vector<Value>& a) {
  double f[7] = {0, 0, 1, 0, 0, 0, 0};
  // Each field counts in whole units, cut towards zero.
  for (size_t i = 0; i < 7 && i < a.size(); ++i) f[i] = std::trunc(vm.toNumber(a[i]));
  for (double& x : f)
    if (!std::isfinite(x) || std::fabs(x) > 1e9) return NAN;
  if (f[0] < 100) f[0] += 1900;
  return daysFromCivil(f[0], f[1], f[2]) * 86400000.0 + f[3] * 3600000 + f[4] * 60000 + f[5] * 1000 + f[6];
}

Value dateConstruct(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  o->kind = Kind::Date;
  double t;
  if (a.empty() || (a.size() == 1 && a[0].isUndefined()))
    t = nowMs();
  else if (a.size() == 1)
    t = vm.toNumber(a[0]);
  else
    t = makeTime(vm, a);
  o->primitive = Value(t);
  return s;
}


double thisTime(const Value& s) {
  Object* o = s.obj();
  double t = o && o->kind == Kind::Date ? o->primitive.n : NAN;
  return std::isfinite(t) && std::fabs(t) <= 1e18 ? t : NAN;
}

Value dateGet(Vm&, const Value& s, std::vector<Value>&, Object* callee) {
  double t = thisTime(s);
  if (std::isnan(t)) return Value(NAN);
  Civil c = civil(t);
  switch (callee->nativeTag) {
    case 0: return Value(t);
    case 1: return Value(c.year);
    case 2: return Value(c.month);
    case 3: return Value(c.day);
    case 4: return Value(c.weekday);
    case 5: return Value(c.hours);
    case 6: return Value(c.minutes);
    case 7: return Value(c.seconds);
    case 8: return Value(c.ms);
    case 9: return Value(c.year - 1900);
    case 10: return Value(0.0);  // time zone offset
    default: return Value(NAN);
  }
}

Value dateSetTime(Vm& vm, const Value& s, std::vector<Value>& a, Object*) {
  Object* o = s.obj();
  if (!o || o->kind != Kind::Date) return {};
  double t = arg(a, 0).isUndefined() ? NAN : vm.toNumber(a[0]);
  o->primitive = Value(std::isfinite(t) && std::fabs(t) <= 1e18 ? std::trunc(t) : NAN);
  return o->primitive;
}

// Setters by the first field they set (0 year ... 6 milliseconds) and how many they take;
// a leading 8 in the tag marks setYear, which reads two-digit years as 19xx.
struct SetterShape {
  int first, count;
  bool twoDigitYear;
};
constexpr SetterShape kSetters[] = {{6, 1, false}, {5, 2, false}, {4, 3, false}, {3, 4, false},
                                    {2, 1, false}, {1, 2, false}, {0, 3, false}, {0, 3, true}};

Value dateSet(Vm& vm, const Value& s, std::vector<Value>& a, Object* callee) {
  Object* o = s.obj();
  if (!o || o->kind != Kind::Date) return {};
  const SetterShape& shape = kSetters[callee->nativeTag % 8];
  double t = thisTime(s);
  if (std::isnan(t)) {
    if (shape.first != 0) return Value(NAN);
    t = 0;  // setting the year of an invalid date starts from the epoch
  }
  Civil c = civil(t);
  double f[7] = {c.year, c.month, c.day, c.hours, c.minutes, c.seconds, c.ms};
  if (a.empty()) f[shape.first] = NAN;
  for (int i = 0; i < shape.count && i < (int)a.size(); ++i)
    f[shape.first + i] = a[(size_t)i].isUndefined() ? NAN : vm.toNumber(a[(size_t)i]);
  if (shape.twoDigitYear && f[0] >= 0 && f[0] < 100) f[0] = std::trunc(f[0]) + 1900;
  double r = NAN;
  bool finite = true;
  for (double x : f)
    if (!std::isfinite(x)) finite = false;
  if (finite) {
    r = daysFromCivil(std::trunc(f[0]), std::trunc(f[1]), std::trunc(f[2])) * 86400000.0 +
        std::trunc(f[3]) * 3600000 + std::trunc(f[4]) * 60000 + std::trunc(f[5]) * 1000 + std::trunc(f[6]);
    if (!std::isfinite(r) || std::fabs(r) > 1e18) r = NAN;
  }
  o->primitive = Value(r);
  return Value(r);
}

Value dateToString(Vm&, const Value& s, std::vector<Value>&, Object*) {
  double t = thisTime(s);
  if (std::isnan(t)) return Value("Invalid Date");
  Civil c = civil(t);
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %d", days[(int)c.weekday],
                months[(int)c.month], (int)c.day, (int)c.hours, (int)c.minutes, (int)c.seconds,
                (int)c.year);
  return Value(buf);
}

// Date called as a function gives the current time as text.
Value dateCtor(Vm& vm, const Value&, std::vector<Value>&, Object*) {
  Object* now = vm.newObject(vm.dateProto);
  now->kind = Kind::Date;
  now->primitive = Value(nowMs());
  std::vector<Value> none;
  return dateToString(vm, Value(now), none, nullptr);
}

Value dateUTC(Vm& vm, const Value&, std::vector<Value>& a, Object*) {
  if (a.size() < 2) return {};
  return Value(makeTime(vm, a));
}

}  // namespace

void installDate(Vm& vm) {
  Object* proto = vm.newObject();
  vm.dateProto = proto;
  Object* ctor = vm.newNative(dateCtor);
  ctor->nativeConstruct = dateConstruct;
  vm.define(ctor, "prototype", Value(proto), kDontEnum | kDontDelete);
  vm.define(proto, "constructor", Value(ctor), kDontEnum);
  const char* getters[] = {"getTime", "getFullYear", "getMonth", "getDate", "getDay", "getHours",
                           "getMinutes", "getSeconds", "getMilliseconds", "getYear", "getTimezoneOffset"};
  for (int i = 0; i < 11; ++i) vm.defineNative(proto, getters[i], dateGet, i);
  // valueOf is getTime itself.
  vm.define(proto, "valueOf", vm.get(proto, "getTime"));
  const char* utc[] = {"getUTCFullYear", "getUTCMonth", "getUTCDate", "getUTCDay", "getUTCHours",
                       "getUTCMinutes", "getUTCSeconds", "getUTCMilliseconds", "getUTCYear"};
  for (int i = 0; i < 9; ++i) vm.defineNative(proto, utc[i], dateGet, i + 1);
  // Local time is UTC here, so each setter has a UTC twin doing the same.
  const char* setters[] = {"setMilliseconds", "setSeconds", "setMinutes", "setHours",
                           "setDate",         "setMonth",   "setFullYear", "setYear"};
  const char* utcSetters[] = {"setUTCMilliseconds", "setUTCSeconds", "setUTCMinutes", "setUTCHours",
                              "setUTCDate",         "setUTCMonth",   "setUTCFullYear", nullptr};
  for (int i = 0; i < 8; ++i) {
    vm.defineNative(proto, setters[i], dateSet, i);
    if (utcSetters[i]) vm.defineNative(proto, utcSetters[i], dateSet, i);
  }
  vm.defineNative(proto, "setTime", dateSetTime);
  vm.defineNative(proto, "toString", dateToString);
  vm.defineNative(ctor, "UTC", dateUTC);
  vm.define(vm.global, "Date", Value(ctor));
}

}  // namespace flash::avm1
