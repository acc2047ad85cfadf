/*
 * Tests the global RaiseHook. Each test puts in a hook that appends every TRaiseInfo to a vector,
 * raises from a known function, and then checks inside the catch handler what the hook saw: the
 * object and its type, whether it was a rethrow, the reported address, and the saved register
 * context. The start of each function is looked up separately through the unwinder's FDE lookup,
 * so the hook's addresses are checked against the unwinder's own tables. An assembly routine loads
 * EBX, ESI and EDI with known values so the captured registers can be checked one by one. The
 * fixture puts the earlier hook back after every test.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "rt/RaiseHook.h"
#include "rt/StandardErrors.h"

// The start of the function whose unwind data covers an address (the unwinder's own
// tables, independent of the raise hook).
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  // Only func is read below: the start of the function whose unwind entry was found.
  void* func;
};
// Returns null when no unwind entry covers pc; on success it fills bases.
extern "C" const void* _Unwind_Find_FDE(void* pc, dwarf_eh_bases* bases);

namespace std {
// Declared only so that its address can be compared with the start of the function the library
// raised std::out_of_range from.
void __throw_out_of_range_fmt(const char*, ...);
}

// Takes the exception_ptr by address and never returns, because rethrow_exception always throws.
extern "C" void ThrowWithKnownRegisters(std::exception_ptr* failure);
// Label placed right after the routine, so the test can check that a raise address lies inside it.
extern "C" char ThrowWithKnownRegistersEnd[];

// Loads EBX, ESI and EDI with known values and raises through std::rethrow_exception
// (the pointer argument is passed by address, as the ABI passes a class with a
// non-trivial copy constructor).
asm(".text\n"
    ".globl _ThrowWithKnownRegisters\n"
    "_ThrowWithKnownRegisters:\n"
    "  .cfi_startproc\n"
    "  pushl %ebp\n"
    "  .cfi_def_cfa_offset 8\n"
    "  .cfi_offset %ebp, -8\n"
    "  movl %esp, %ebp\n"
    "  .cfi_def_cfa_register %ebp\n"
    "  pushl %ebx\n"
    "  .cfi_offset %ebx, -12\n"
    "  pushl %esi\n"
    "  .cfi_offset %esi, -16\n"
    "  pushl %edi\n"
    "  .cfi_offset %edi, -20\n"
    "  movl 8(%ebp), %eax\n"
    "  movl $0x11111111, %ebx\n"
    "  movl $0x22222222, %esi\n"
    "  movl $0x33333333, %edi\n"
    "  pushl %eax\n"
    "  call __ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE\n"
    "  .cfi_endproc\n"
    ".globl _ThrowWithKnownRegistersEnd\n"
    "_ThrowWithKnownRegistersEnd:\n");

namespace {

// Kept at namespace scope so that the captureless hook lambda can reach it.
std::vector<TRaiseInfo> raises;

struct RaiseHookTest : ::testing::Test {
  void SetUp() override {
    raises.clear();
    // With 16 entries reserved, push_back inside the hook does not allocate for the first sixteen
    // raises.
    raises.reserve(16);
    // The hook that was in place before the test is saved here and restored in TearDown.
    saved = RaiseHook;
    RaiseHook = [](const TRaiseInfo& raise) { raises.push_back(raise); };
  }
  void TearDown() override { RaiseHook = saved; }
  TRaiseHook saved;
};

// Maps a return address to the start of its function. One is subtracted because a return address
// after a final call can point just past the function, into the next one. Returns 0 when no unwind
// entry covers the address.
uintptr_t FunctionStart(uintptr_t returnAddress) {
  dwarf_eh_bases bases{};
  return _Unwind_Find_FDE(reinterpret_cast<void*>(returnAddress - 1), &bases)
             ? reinterpret_cast<uintptr_t>(bases.func)
             : 0;
}

template <class F>
uintptr_t Address(F* function) {
  return reinterpret_cast<uintptr_t>(function);
}

// Frame pointer of the last function that raised. It is written just before the throw so it can be
// compared with the Ebp the hook recorded.
uintptr_t throwerFrame;

// noinline keeps its own frame and its own function start, which the tests compare against.
__attribute__((noinline)) void ThrowConvertError() {
  throwerFrame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  throw EConvertError("not a date");
}

// Kept in one piece: GCC otherwise moves the handler into a separate cold part.
__attribute__((noinline, optimize("no-reorder-blocks-and-partition"))) void RethrowInHandler() {
  try {
    ThrowConvertError();
  } catch (...) {
    // Overwrites the thrower's frame, so the rethrow's Ebp is expected to be this handler's frame.
    throwerFrame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    throw;
  }
}

// at(size()) is always out of range, so the library raises std::out_of_range from its own code and
// not from this function.
__attribute__((noinline)) int ReadPastTheEnd(const std::vector<int>& values) { return values.at(values.size()); }

}  // namespace

// Exactly one raise is expected. Its Address is a return address inside ThrowConvertError and
// equals the recorded Eip. ExceptAddr and LastRaise report the same address.
TEST_F(RaiseHookTest, TypedThrowIsSeenWithTheThrowingFunctionsAddressAndFrame) {
  try {
    ThrowConvertError();
  } catch (const EConvertError& e) {
    ASSERT_EQ(1u, raises.size());
    const TRaiseInfo& raise = raises[0];
    EXPECT_EQ(&e, raise.Thrown.AsException());
    EXPECT_EQ(typeid(EConvertError), *raise.Thrown.Type);
    EXPECT_NE(nullptr, raise.Header);
    EXPECT_FALSE(raise.Rethrow);
    EXPECT_FALSE(raise.IsFault);
    EXPECT_TRUE(raise.AddressIsReturnAddress);
    EXPECT_EQ(Address(&ThrowConvertError), FunctionStart(raise.Address));
    EXPECT_EQ(raise.Address, raise.Context.Eip);
    EXPECT_EQ(throwerFrame, raise.Context.Ebp);
    // Esp lies below Ebp and no more than 256 bytes away, so the context belongs to the thrower's
    // own small frame.
    EXPECT_LT(raise.Context.Esp, raise.Context.Ebp);
    EXPECT_GT(raise.Context.Esp + 256, raise.Context.Ebp);
    EXPECT_EQ(raise.Address, ExceptAddr());
    EXPECT_EQ(raise.Address, LastRaise().Address);
  }
}

// The first raise is the original throw. The second is the bare throw; it is flagged Rethrow, lies
// in RethrowInHandler and carries the handler's frame. ExceptAddr then reports this latest raise.
TEST_F(RaiseHookTest, RethrowIsSeenAsASecondRaiseFromTheHandler) {
  try {
    RethrowInHandler();
  } catch (const Exception& e) {
    ASSERT_EQ(2u, raises.size());
    EXPECT_EQ(&e, raises[1].Thrown.AsException());
    EXPECT_TRUE(raises[1].Rethrow);
    EXPECT_EQ(Address(&RethrowInHandler), FunctionStart(raises[1].Address));
    EXPECT_EQ(throwerFrame, raises[1].Context.Ebp);
    EXPECT_EQ(raises[1].Address, ExceptAddr()) << "the latest raise of the object";
  }
}

TEST_F(RaiseHookTest, RethrownPointerIsSeenWithTheRaisingCodesRegisters) {
  std::exception_ptr failure = std::make_exception_ptr(EDivByZero("Division by zero"));
  // make_exception_ptr must not call the hook, so the only raise comes from rethrow_exception
  // inside the assembly routine.
  ASSERT_TRUE(raises.empty()) << "making an exception pointer raises nothing";
  try {
    ThrowWithKnownRegisters(&failure);
  } catch (const EDivByZero& e) {
    ASSERT_EQ(1u, raises.size());
    const TRaiseInfo& raise = raises[0];
    EXPECT_EQ(&e, raise.Thrown.AsException());
    EXPECT_EQ(typeid(EDivByZero), *raise.Thrown.Type);
    EXPECT_GT(raise.Address, Address(&ThrowWithKnownRegisters));
    EXPECT_LE(raise.Address, reinterpret_cast<uintptr_t>(ThrowWithKnownRegistersEnd));
    // These are the values the routine loaded just before its call, so the hook's context holds
    // the raising code's registers.
    EXPECT_EQ(0x11111111u, raise.Context.Ebx);
    EXPECT_EQ(0x22222222u, raise.Context.Esi);
    EXPECT_EQ(0x33333333u, raise.Context.Edi);
    // Four registers saved below EBP, then the argument: ESP points at the argument.
    EXPECT_EQ(raise.Context.Ebp - 16, raise.Context.Esp);
  }
}

// A throw from the library's helper is credited to that helper. The object is no Exception, so
// AsException yields null while Object still points at the caught std::out_of_range.
TEST_F(RaiseHookTest, ThrowInsideTheCppLibraryIsSeenAtItsThrowingFunction) {
  std::vector<int> values{1, 2, 3};
  try {
    ReadPastTheEnd(values);
  } catch (const std::out_of_range& e) {
    ASSERT_EQ(1u, raises.size());
    EXPECT_EQ(&e, raises[0].Thrown.Object);
    EXPECT_EQ(nullptr, raises[0].Thrown.AsException());
    EXPECT_EQ(Address(&std::__throw_out_of_range_fmt), FunctionStart(raises[0].Address));
  }
}

TEST_F(RaiseHookTest, LastErrorSurvivesTheHook) {
  // The hook overwrites the last error, yet the handler is expected to still see the value that
  // was set before the throw.
  RaiseHook = [](const TRaiseInfo&) { SetLastError(ERROR_INVALID_DATA); };
  SetLastError(ERROR_FILE_NOT_FOUND);
  try {
    throw EAbort("");
  } catch (const EAbort&) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  }
}
