# Runs the global-state scanner on a small tree of code that holds no mutable
# global (constants, functions, classes, function-local statics, a listed
# global, a test's own global), then on copies with one new global each.
#
#   cmake -DCHECKER=<vm_check_globals> -DWORK=<scratch folder> -P CheckGlobalsTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures)

set(good_source [=[
#include "x.h"
#define MACRO(a) \
   int hidden = a;
namespace {
const QString Name = QStringLiteral("a;b{");
constexpr int K = 3;
const char *const Texts[] = {"a", "b"};
static const QStringList L{QStringLiteral("x")};
struct TRow { int A; static constexpr int B = 1; static const int C; void F() { static int local = 0; ++local; } };
enum class TKind { A, B };
template <typename T = int> T Zero() { return {}; }
const auto Twice = [](int a) { int b = a; return 2 * b; };
const QString Raw = R"x(int raw; { )x";
} // namespace
extern int Declared;
QString Foo::Bar() const { static QString cache; return cache; }
Foo::Foo() : FA{1}, FB(2) { FC = 3; }
bool operator==(const TRow &, const TRow &) = default;
Foo &Foo::operator=(const Foo &o) { FA = o.FA; return *this; }
int Foo::Compute(int a, int b = 4);
class TThing final : public QObject
{
    Q_OBJECT
public:
    static TThing *Instance();
    int FValue = 0;
signals:
    void Changed();
private:
    static const int Limit = 4;
};
const QHash<int, QString> Map = {{1, "a"}, {2, "b"}};
std::function<void()> MakeHook(std::function<void()> hook);
const std::map<int, std::function<void(int)>> Handlers{{1, [](int) {}}};
TZHandler Listed;
]=])

# name | the statement that makes the tree fail ("~" for ";") | the name it
# must report
set(bad_cases
  "plain global|int Counter = 0~|Counter"
  "file-static|static QString Cache~|Cache"
  "anonymous namespace|namespace { QStringList Names~ }|Names"
  "nested namespace|namespace a::b { int Nested{}~ }|Nested"
  "reference to mutable state|QString &Alias = Other::Text~|Alias"
  "pointer to constant text|const char *Pointer = \"x\"~|Pointer"
  "hook|std::function<void()> Hook~|Hook"
  "function pointer|void (*Callback)() = nullptr~|Callback"
  "variable of a class defined with it|struct TState { int a~ } State{}~|State"
  "constructed from values|QString Built(QStringLiteral(\"x\"))~|Built"
  "per-thread global|thread_local int PerThread~|PerThread"
  "static member defined|int TClass::Count = 0~|TClass::Count"
  "static member declared|class THolder { static inline QString Text~ }~|THolder::Text"
  "after a class and a function|struct TA { void F() {} }~ void G() { int local~ } QHash<int, int> Seen~|Seen"
)

function(run_checker tree list out_result out_output)
  execute_process(COMMAND ${CHECKER} ${tree} ${list} foundation
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(list ${WORK}/list.txt)
file(WRITE ${list} "[allowed]\nfoundation/Good.cpp|Listed|a reason\n")
set(tree ${WORK}/good)
file(WRITE ${tree}/foundation/Good.cpp "${good_source}")
file(WRITE ${tree}/foundation/tests/FixtureTest.cpp "int TestsOwnCounter = 0;\n")
run_checker(${tree} ${list} result output)
if(NOT result EQUAL 0)
  list(APPEND failures "a tree without mutable globals fails:\n${output}")
endif()

set(n 0)
foreach(case ${bad_cases})
  math(EXPR n "${n} + 1")
  string(FIND "${case}" "|" first)
  string(FIND "${case}" "|" last REVERSE)
  string(SUBSTRING "${case}" 0 ${first} name)
  math(EXPR from "${first} + 1")
  math(EXPR length "${last} - ${from}")
  string(SUBSTRING "${case}" ${from} ${length} statement)
  string(REPLACE "~" ";" statement "${statement}")
  math(EXPR from "${last} + 1")
  string(SUBSTRING "${case}" ${from} -1 offender)
  set(tree ${WORK}/bad${n})
  file(COPY ${WORK}/good/ DESTINATION ${tree})
  file(WRITE ${tree}/foundation/New.cpp "${statement}\n")
  run_checker(${tree} ${list} result output)
  if(NOT result EQUAL 1)
    list(APPEND failures "not caught (${result}): ${name}")
  elseif(NOT output MATCHES "foundation/New.cpp:1: [^\n]*: ${offender}\n")
    list(APPEND failures "${name}: the report does not name ${offender}:\n${output}")
  endif()
endforeach()

# A listed global needs its reason; the list under "[being removed]" does not.
file(WRITE ${WORK}/noreason.txt "[allowed]\nfoundation/Good.cpp|Listed|\n")
run_checker(${WORK}/good ${WORK}/noreason.txt result output)
if(NOT result EQUAL 2)
  list(APPEND failures "an entry without its reason is accepted:\n${output}")
endif()
file(WRITE ${WORK}/removing.txt "[being removed]\nfoundation/Good.cpp|Listed|\n")
run_checker(${WORK}/good ${WORK}/removing.txt result output)
if(NOT result EQUAL 0)
  list(APPEND failures "an entry being removed is refused:\n${output}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "The global-state scanner holds")
