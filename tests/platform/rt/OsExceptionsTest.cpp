#include <gtest/gtest.h>

#include <float.h>
#include <malloc.h>

#include <climits>
#include <cstdio>
#include <string>

#include "rt/OsExceptions.h"
#include "rt/RaiseHook.h"
#include "rt/StandardErrors.h"
#include "rt/UnwindTables.h"


namespace {

int destroyed;
struct Sentinel {
  ~Sentinel() { ++destroyed; }
};

volatile int zero = 0;
volatile int minusOne = -1;
volatile double zeroDouble = 0.0;

__attribute__((noinline)) int ReadNull() {
  Sentinel sentinel;
  return *static_cast<volatile int*>(nullptr);
}
__attribute__((noinline)) int WriteLowAddress() {
  Sentinel sentinel;
  volatile uintptr_t lowAddress = 0x10;
  *reinterpret_cast<volatile int*>(lowAddress) = 1;
  return 0;
}
__attribute__((noinline)) int DivideByZero() {
  Sentinel sentinel;
  return 10 / zero;
}
__attribute__((noinline)) int DivideMinIntByMinusOne() {
  Sentinel sentinel;
  return INT_MIN / minusOne;
}
__attribute__((noinline)) int OverflowTrap() {
  Sentinel sentinel;
  asm volatile("movl $0x7fffffff, %%eax\n\taddl $1, %%eax\n\tinto" ::: "eax", "cc", "memory");
  return 0;
}
__attribute__((noinline)) int PrivilegedInstruction() {
  Sentinel sentinel;
  asm volatile("hlt" ::: "memory");
  return 0;
}
// The x87 unit reports the error at the next floating-point instruction (the store of the
// result); the barrier keeps the compiler from moving the destructor's work in between.
__attribute__((noinline)) int FloatDivideByZero() {
  Sentinel sentinel;
  volatile double result = 1.0 / zeroDouble;
  asm volatile("" ::: "memory");
  return static_cast<int>(result);
}

int depth;
__attribute__((noinline)) int Recurse(int n) {
  struct Level {
    Level() { ++depth; }
    ~Level() { --depth; }
  } level;
  volatile char frame[256];
  frame[0] = static_cast<char>(n);
  return n == INT_MAX ? 0 : Recurse(n + 1) + frame[0];
}

struct FaultCase {
  const char* name;
  int (*fault)();
  // Accepted class names: Wine reports INT_MIN / -1 as a division by zero, Windows as an
  // overflow.
  std::vector<std::string> classNames;
  const char* message;  // %08X: the faulting instruction's address
  // GCC does not count inline assembly as an instruction that may raise, so a function
  // whose only possible fault is an asm statement gets no clean-up code.
  bool cleanUpRuns = true;
};

struct OsExceptionsTest : ::testing::Test {
  void SetUp() override {
    InstallFaultConversion();
    destroyed = 0;
  }
  void TearDown() override { RemoveFaultConversion(); }
};

}  // namespace

TEST_F(OsExceptionsTest, FaultsInProgramCodeAreCaughtAsTheirClassesWithDestructorsRun) {
  const FaultCase cases[] = {
      {"read", ReadNull, {"EAccessViolation"}, "Access violation at address %08X. Read of address 00000000"},
      {"write", WriteLowAddress, {"EAccessViolation"}, "Access violation at address %08X. Write of address 00000010"},
      {"divide", DivideByZero, {"EDivByZero"}, "Division by zero"},
      {"INT_MIN / -1", DivideMinIntByMinusOne, {"EDivByZero", "EIntOverflow"}, nullptr},
      {"into", OverflowTrap, {"EIntOverflow"}, "Integer overflow", false},
      {"hlt", PrivilegedInstruction, {"EPrivilege"}, "Privileged instruction", false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    destroyed = 0;
    try {
      c.fault();
      ADD_FAILURE() << "no exception";
    } catch (const EExternal& e) {
      EXPECT_NE(c.classNames.end(), std::find(c.classNames.begin(), c.classNames.end(), e.ClassName()))
          << e.ClassName();
      EXPECT_EQ(reinterpret_cast<uintptr_t>(c.fault), FunctionStartOf(e.ExceptionAddress));
      if (c.message) {
        char expected[200];
        std::snprintf(expected, sizeof expected, c.message, static_cast<unsigned>(e.ExceptionAddress));
        EXPECT_EQ(expected, e.Message());
      }
      EXPECT_EQ(c.cleanUpRuns ? 1 : 0, destroyed);
      const TRaiseInfo& raise = LastRaise();
      EXPECT_TRUE(raise.IsFault);
      EXPECT_EQ(e.ExceptionCode, raise.FaultRecord.ExceptionCode);
      EXPECT_EQ(e.ExceptionAddress, raise.Address);
      EXPECT_FALSE(raise.AddressIsReturnAddress);
      EXPECT_EQ(&e, raise.Thrown.AsException());
    }
  }
}

TEST_F(OsExceptionsTest, UnmaskedFloatFaultIsCaughtAndTheUnitIsUsableAfterwards) {
  unsigned int saved = _controlfp(0, 0);
  _controlfp(saved & ~_EM_ZERODIVIDE, _MCW_EM);
  try {
    FloatDivideByZero();
    ADD_FAILURE() << "no exception";
  } catch (const EMathError& e) {
    EXPECT_STREQ("EZeroDivide", e.ClassName());
    EXPECT_EQ("Floating point division by zero", e.Message());
  }
  _controlfp(saved, _MCW_EM);
  EXPECT_EQ(1, destroyed);
  volatile double value = 3.0;
  EXPECT_EQ(1.5, value / 2.0);
}

TEST_F(OsExceptionsTest, StackOverflowUnwindsTheOuterFramesAndCanHappenAgainAfterReset) {
  for (int round = 1; round <= 2; ++round) {
    depth = 0;
    try {
      Recurse(0);
      ADD_FAILURE() << "no exception";
    } catch (const EStackOverflow& e) {
      EXPECT_EQ("Stack overflow", e.Message());
      EXPECT_EQ(reinterpret_cast<uintptr_t>(&Recurse), FunctionStartOf(e.ExceptionAddress));
    }
    // The compiler counts stores into a function's own frame as never faulting, so the
    // frame whose store overflowed may skip its clean-up; every outer one runs it.
    EXPECT_LE(depth, 1) << "round " << round;
    EXPECT_NE(0, _resetstkoflw());
  }
}

DWORD seenLast;
LONG CALLBACK ContinueAfterNotice(EXCEPTION_POINTERS* pointers) {
  seenLast = pointers->ExceptionRecord->ExceptionCode;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(OsExceptionsTest, NoticesPassUntouchedToLaterHandlers) {
  // Debug output travels as an exception that the system handles itself.
  EXPECT_NO_THROW(OutputDebugStringA("debug output passes"));
  PVOID last = AddVectoredExceptionHandler(0, ContinueAfterNotice);
  ULONG_PTR arguments[4] = {0x1000, 0, GetCurrentThreadId(), 0};
  seenLast = 0;
  EXPECT_NO_THROW(RaiseException(DBG_PRINTEXCEPTION_C, 0, 2, arguments));
  EXPECT_EQ(static_cast<DWORD>(DBG_PRINTEXCEPTION_C), seenLast);
  // A debugger's thread-naming notice (Wine drops it before any handler when no debugger
  // is attached).
  EXPECT_NO_THROW(RaiseException(0x406D1388, 0, 4, arguments));
  RemoveVectoredExceptionHandler(last);
}

TEST_F(OsExceptionsTest, ReplacedConversionDecidesTheObject) {
  TExceptObjectProc saved = ExceptObjProc;
  ExceptObjProc = [](const EXCEPTION_RECORD& record, const CONTEXT& context) {
    return std::make_exception_ptr(EExternalException("converted by the component", record.ExceptionCode,
                                                      context.Eip));
  };
  try {
    ReadNull();
    ADD_FAILURE() << "no exception";
  } catch (const EExternalException& e) {
    EXPECT_EQ("converted by the component", e.Message());
    EXPECT_EQ(static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION), e.ExceptionCode);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&ReadNull), FunctionStartOf(e.ExceptionAddress));
  }
  ExceptObjProc = saved;
}
