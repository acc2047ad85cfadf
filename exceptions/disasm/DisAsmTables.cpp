#include "disasm/DisAsmTables.h"

// The opcode maps of the 32-bit x86 instruction set as far as this disassembler knows
// them: the integer instructions up to the P6 family, the x87 unit and MMX. Instructions
// of later extensions (SSE and onwards, their prefixed forms and VEX) are left as "%c ",
// so they come out as bytes, never as a wrong instruction.
//
// Own switches beside the table and size switches:
//   @o1  "cbw" or "cwde"          @od  "" or "d" (pusha/pushad, pushf/pushfd, iret/iretd)
//   @jc  "jecxz" or, with 16-bit addressing, "jcxz", padded as a mnemonic
//   @pl  lock prefix   @pn  repne prefix (F2)   @pr  rep/repe prefix (F3)
//   @rc  marks cmps/scas, which show F3 as "repe"
//   @np  "pause" after F3, else "nop"
//   @m   marks an opcode whose forms with 66, F2 or F3 are other instructions
// Own operand letters: "N" an MMX register from the r/m field (register form only);
// type "y" a word in memory but a register of the operand size (mov Sw, sldt, smsw).
// Groups: a 80-83, b C0/C1/D0-D3, c F6/F7, d FE, e FF, f 0F 00, g 0F 01, h 0F 71,
// i 0F 72, j 0F 73, k 0F BA, l 0F C7, m 8F, n C6/C7. Operand tables: h1 F6, h2 F7,
// h3 FF, h4 0F 01.

namespace disasm_tables {

const char* const kOneByteTemplates[256] = {
    "add     #Eb , #Gb ", "add     #Ev , #Gv ", "add     #Gb , #Eb ", "add     #Gv , #Ev ",  // 00
    "add     al, #Ib ", "add     @eax, #Iv ", "push    es", "pop     es",  // 04
    "or      #Eb , #Gb ", "or      #Ev , #Gv ", "or      #Gb , #Eb ", "or      #Gv , #Ev ",  // 08
    "or      al, #Ib ", "or      @eax, #Iv ", "push    cs", "@c2",  // 0C
    "adc     #Eb , #Gb ", "adc     #Ev , #Gv ", "adc     #Gb , #Eb ", "adc     #Gv , #Ev ",  // 10
    "adc     al, #Ib ", "adc     @eax, #Iv ", "push    ss", "pop     ss",  // 14
    "sbb     #Eb , #Gb ", "sbb     #Ev , #Gv ", "sbb     #Gb , #Eb ", "sbb     #Gv , #Ev ",  // 18
    "sbb     al, #Ib ", "sbb     @eax, #Iv ", "push    ds", "pop     ds",  // 1C
    "and     #Eb , #Gb ", "and     #Ev , #Gv ", "and     #Gb , #Eb ", "and     #Gv , #Ev ",  // 20
    "and     al, #Ib ", "and     @eax, #Iv ", "@pe", "daa",  // 24
    "sub     #Eb , #Gb ", "sub     #Ev , #Gv ", "sub     #Gb , #Eb ", "sub     #Gv , #Ev ",  // 28
    "sub     al, #Ib ", "sub     @eax, #Iv ", "@pc", "das",  // 2C
    "xor     #Eb , #Gb ", "xor     #Ev , #Gv ", "xor     #Gb , #Eb ", "xor     #Gv , #Ev ",  // 30
    "xor     al, #Ib ", "xor     @eax, #Iv ", "@ps", "aaa",  // 34
    "cmp     #Eb , #Gb ", "cmp     #Ev , #Gv ", "cmp     #Gb , #Eb ", "cmp     #Gv , #Ev ",  // 38
    "cmp     al, #Ib ", "cmp     @eax, #Iv ", "@pd", "aas",  // 3C
    "inc     @eax", "inc     @ecx", "inc     @edx", "inc     @ebx",  // 40
    "inc     @esp", "inc     @ebp", "inc     @esi", "inc     @edi",  // 44
    "dec     @eax", "dec     @ecx", "dec     @edx", "dec     @ebx",  // 48
    "dec     @esp", "dec     @ebp", "dec     @esi", "dec     @edi",  // 4C
    "push    @eax", "push    @ecx", "push    @edx", "push    @ebx",  // 50
    "push    @esp", "push    @ebp", "push    @esi", "push    @edi",  // 54
    "pop     @eax", "pop     @ecx", "pop     @edx", "pop     @ebx",  // 58
    "pop     @esp", "pop     @ebp", "pop     @esi", "pop     @edi",  // 5C
    "pusha@od", "popa@od", "bound   #Gv , #Ma ", "arpl    #Ew , #Gw ",  // 60
    "@pf", "@pg", "@so", "@sa",  // 64
    "push    #Iv ", "imul    #Gv , #Ev , #Iv ", "push    #Hb ", "imul    #Gv , #Ev , #Hb ",  // 68
    "insb", "ins@o4", "outsb", "outs@o4",  // 6C
    "jo      #Jbj", "jno     #Jbj", "jb      #Jbj", "jae     #Jbj",  // 70
    "je      #Jbj", "jne     #Jbj", "jbe     #Jbj", "ja      #Jbj",  // 74
    "js      #Jbj", "jns     #Jbj", "jp      #Jbj", "jnp     #Jbj",  // 78
    "jl      #Jbj", "jge     #Jbj", "jle     #Jbj", "jg      #Jbj",  // 7C
    "@ga#Eb , #Ib ", "@ga#Ev , #Iv ", "@ga#Eb , #Ib ", "@ga#Ev , #Hb ",  // 80
    "test    #Eb , #Gb ", "test    #Ev , #Gv ", "xchg    #Eb , #Gb ", "xchg    #Ev , #Gv ",  // 84
    "mov     #Eb , #Gb ", "mov     #Ev , #Gv ", "mov     #Gb , #Eb ", "mov     #Gv , #Ev ",  // 88
    "mov     #Ey , #Sw ", "lea     #Gv , #Mv ", "mov     #Sw , #Ey ", "@gm#Ev ",  // 8C
    "@np", "xchg    @ecx, @eax", "xchg    @edx, @eax", "xchg    @ebx, @eax",  // 90
    "xchg    @esp, @eax", "xchg    @ebp, @eax", "xchg    @esi, @eax", "xchg    @edi, @eax",  // 94
    "@o1", "c@o4@o8", "call    #Ap ", "wait",  // 98
    "pushf@od", "popf@od", "sahf", "lahf",  // 9C
    "mov     al, #Ob ", "mov     @eax, #Ov ", "mov     #Ob , al", "mov     #Ov , @eax",  // A0
    "movsb", "movs@o4", "@rccmpsb", "@rccmps@o4",  // A4
    "test    al, #Ib ", "test    @eax, #Iv ", "stosb", "stos@o4",  // A8
    "lodsb", "lods@o4", "@rcscasb", "@rcscas@o4",  // AC
    "mov     al, #Ib ", "mov     cl, #Ib ", "mov     dl, #Ib ", "mov     bl, #Ib ",  // B0
    "mov     ah, #Ib ", "mov     ch, #Ib ", "mov     dh, #Ib ", "mov     bh, #Ib ",  // B4
    "mov     @eax, #Iv ", "mov     @ecx, #Iv ", "mov     @edx, #Iv ", "mov     @ebx, #Iv ",  // B8
    "mov     @esp, #Iv ", "mov     @ebp, #Iv ", "mov     @esi, #Iv ", "mov     @edi, #Iv ",  // BC
    "@gb#Eb , #Ib ", "@gb#Ev , #Ib ", "ret     #Iw ", "ret",  // C0
    "les     #Gv , #Mp ", "lds     #Gv , #Mp ", "@gn#Eb , #Ib ", "@gn#Ev , #Iv ",  // C4
    "enter   #Iw , #Ib ", "leave", "retf    #Iw ", "retf",  // C8
    "int3", "int     #Ib ", "into", "iret@od",  // CC
    "@gb#Eb , 1", "@gb#Ev , 1", "@gb#Eb , cl", "@gb#Ev , cl",  // D0
    "aam     #Ib ", "aad     #Ib ", "%c ", "xlatb",  // D4
    "@ca", "@cb", "@cc", "@cd",  // D8
    "@ce", "@cf", "@cg", "@ch",  // DC
    "loopne  #Jbj", "loope   #Jbj", "loop    #Jbj", "@jc#Jbj",  // E0
    "in      al, #Ib ", "in      @eax, #Ib ", "out     #Ib , al", "out     #Ib , @eax",  // E4
    "call    #Jvc", "jmp     #Jvj", "jmp     #Ap ", "jmp     #Jbj",  // E8
    "in      al, dx", "in      @eax, dx", "out     dx, al", "out     dx, @eax",  // EC
    "@pl", "%c ", "@pn", "@pr",  // F0
    "hlt", "cmc", "@gc#Eb @h1", "@gc#Ev @h2",  // F4
    "clc", "stc", "cli", "sti",  // F8
    "cld", "std", "@gd#Eb ", "@ge@h3",  // FC
};

const char* const kTwoByteTemplates[256] = {
    "@gf", "@gg@h4", "lar     #Gv , #Ey ", "lsl     #Gv , #Ey ",  // 00
    "%c ", "%c ", "clts", "%c ",  // 04
    "invd", "@mwbinvd", "%c ", "ud2",  // 08
    "%c ", "%c ", "%c ", "%c ",  // 0C
    "%c ", "%c ", "%c ", "%c ",  // 10
    "%c ", "%c ", "%c ", "%c ",  // 14
    "%c ", "%c ", "%c ", "%c ",  // 18
    "%c ", "%c ", "%c ", "nop     #Ev ",  // 1C
    "mov     #Rd , #Cd ", "mov     #Rd , #Dd ", "mov     #Cd , #Rd ", "mov     #Dd , #Rd ",  // 20
    "mov     #Rd , #Td ", "%c ", "mov     #Td , #Rd ", "%c ",  // 24
    "%c ", "%c ", "%c ", "%c ",  // 28
    "%c ", "%c ", "%c ", "%c ",  // 2C
    "wrmsr", "rdtsc", "rdmsr", "rdpmc",  // 30
    "sysenter", "sysexit", "%c ", "%c ",  // 34
    "%c ", "%c ", "%c ", "%c ",  // 38
    "%c ", "%c ", "%c ", "%c ",  // 3C
    "cmovo   #Gv , #Ev ", "cmovno  #Gv , #Ev ", "cmovb   #Gv , #Ev ", "cmovae  #Gv , #Ev ",  // 40
    "cmove   #Gv , #Ev ", "cmovne  #Gv , #Ev ", "cmovbe  #Gv , #Ev ", "cmova   #Gv , #Ev ",  // 44
    "cmovs   #Gv , #Ev ", "cmovns  #Gv , #Ev ", "cmovp   #Gv , #Ev ", "cmovnp  #Gv , #Ev ",  // 48
    "cmovl   #Gv , #Ev ", "cmovge  #Gv , #Ev ", "cmovle  #Gv , #Ev ", "cmovg   #Gv , #Ev ",  // 4C
    "%c ", "%c ", "%c ", "%c ",  // 50
    "%c ", "%c ", "%c ", "%c ",  // 54
    "%c ", "%c ", "%c ", "%c ",  // 58
    "%c ", "%c ", "%c ", "%c ",  // 5C
    "@mpunpcklbw #Pq , #Qd ", "@mpunpcklwd #Pq , #Qd ", "@mpunpckldq #Pq , #Qd ", "@mpacksswb #Pq , #Qq ",  // 60
    "@mpcmpgtb #Pq , #Qq ", "@mpcmpgtw #Pq , #Qq ", "@mpcmpgtd #Pq , #Qq ", "@mpackuswb #Pq , #Qq ",  // 64
    "@mpunpckhbw #Pq , #Qq ", "@mpunpckhwd #Pq , #Qq ", "@mpunpckhdq #Pq , #Qq ", "@mpackssdw #Pq , #Qq ",  // 68
    "%c ", "%c ", "@mmovd    #Pq , #Ed ", "@mmovq    #Pq , #Qq ",  // 6C
    "%c ", "@m@gh#Nq , #Ib ", "@m@gi#Nq , #Ib ", "@m@gj#Nq , #Ib ",  // 70
    "@mpcmpeqb #Pq , #Qq ", "@mpcmpeqw #Pq , #Qq ", "@mpcmpeqd #Pq , #Qq ", "@memms",  // 74
    "%c ", "%c ", "%c ", "%c ",  // 78
    "%c ", "%c ", "@mmovd    #Ed , #Pq ", "@mmovq    #Qq , #Pq ",  // 7C
    "jo      #Jvj", "jno     #Jvj", "jb      #Jvj", "jae     #Jvj",  // 80
    "je      #Jvj", "jne     #Jvj", "jbe     #Jvj", "ja      #Jvj",  // 84
    "js      #Jvj", "jns     #Jvj", "jp      #Jvj", "jnp     #Jvj",  // 88
    "jl      #Jvj", "jge     #Jvj", "jle     #Jvj", "jg      #Jvj",  // 8C
    "seto    #Eb ", "setno   #Eb ", "setb    #Eb ", "setae   #Eb ",  // 90
    "sete    #Eb ", "setne   #Eb ", "setbe   #Eb ", "seta    #Eb ",  // 94
    "sets    #Eb ", "setns   #Eb ", "setp    #Eb ", "setnp   #Eb ",  // 98
    "setl    #Eb ", "setge   #Eb ", "setle   #Eb ", "setg    #Eb ",  // 9C
    "push    fs", "pop     fs", "cpuid", "bt      #Ev , #Gv ",  // A0
    "shld    #Ev , #Gv , #Ib ", "shld    #Ev , #Gv , cl", "%c ", "%c ",  // A4
    "push    gs", "pop     gs", "rsm", "bts     #Ev , #Gv ",  // A8
    "shrd    #Ev , #Gv , #Ib ", "shrd    #Ev , #Gv , cl", "%c ", "imul    #Gv , #Ev ",  // AC
    "cmpxchg #Eb , #Gb ", "cmpxchg #Ev , #Gv ", "lss     #Gv , #Mp ", "btr     #Ev , #Gv ",  // B0
    "lfs     #Gv , #Mp ", "lgs     #Gv , #Mp ", "movzx   #Gv , #Eb ", "movzx   #Gv , #Ew ",  // B4
    "%c ", "%c ", "@gk#Ev , #Ib ", "btc     #Ev , #Gv ",  // B8
    "bsf     #Gv , #Ev ", "bsr     #Gv , #Ev ", "movsx   #Gv , #Eb ", "movsx   #Gv , #Ew ",  // BC
    "xadd    #Eb , #Gb ", "xadd    #Ev , #Gv ", "%c ", "%c ",  // C0
    "%c ", "%c ", "%c ", "@gl",  // C4
    "bswap   @eax", "bswap   @ecx", "bswap   @edx", "bswap   @ebx",  // C8
    "bswap   @esp", "bswap   @ebp", "bswap   @esi", "bswap   @edi",  // CC
    "%c ", "@mpsrlw   #Pq , #Qq ", "@mpsrld   #Pq , #Qq ", "@mpsrlq   #Pq , #Qq ",  // D0
    "%c ", "@mpmullw  #Pq , #Qq ", "%c ", "%c ",  // D4
    "@mpsubusb #Pq , #Qq ", "@mpsubusw #Pq , #Qq ", "%c ", "@mpand    #Pq , #Qq ",  // D8
    "@mpaddusb #Pq , #Qq ", "@mpaddusw #Pq , #Qq ", "%c ", "@mpandn   #Pq , #Qq ",  // DC
    "%c ", "@mpsraw   #Pq , #Qq ", "@mpsrad   #Pq , #Qq ", "%c ",  // E0
    "%c ", "@mpmulhw  #Pq , #Qq ", "%c ", "%c ",  // E4
    "@mpsubsb  #Pq , #Qq ", "@mpsubsw  #Pq , #Qq ", "%c ", "@mpor     #Pq , #Qq ",  // E8
    "@mpaddsb  #Pq , #Qq ", "@mpaddsw  #Pq , #Qq ", "%c ", "@mpxor    #Pq , #Qq ",  // EC
    "%c ", "@mpsllw   #Pq , #Qq ", "@mpslld   #Pq , #Qq ", "@mpsllq   #Pq , #Qq ",  // F0
    "%c ", "@mpmaddwd #Pq , #Qq ", "%c ", "%c ",  // F4
    "@mpsubb   #Pq , #Qq ", "@mpsubw   #Pq , #Qq ", "@mpsubd   #Pq , #Qq ", "%c ",  // F8
    "@mpaddb   #Pq , #Qq ", "@mpaddw   #Pq , #Qq ", "@mpaddd   #Pq , #Qq ", "%c ",  // FC
};

const char* const kGroupTemplates[kGroupCount][8] = {
    {"add     ", "or      ", "adc     ", "sbb     ", "and     ", "sub     ", "xor     ", "cmp     ",},  // a
    {"rol     ", "ror     ", "rcl     ", "rcr     ", "shl     ", "shr     ", "%c ", "sar     ",},  // b
    {"test    ", "%c ", "not     ", "neg     ", "mul     ", "imul    ", "div     ", "idiv    ",},  // c
    {"inc     ", "dec     ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ",},  // d
    {"inc     ", "dec     ", "call    ", "call    ", "jmp     ", "jmp     ", "push    ", "%c ",},  // e
    {"sldt    #Ey ", "str     #Ey ", "lldt    #Ew ", "ltr     #Ew ", "verr    #Ew ", "verw    #Ew ", "%c ", "%c ",},  // f
    {"sgdt    ", "sidt    ", "lgdt    ", "lidt    ", "smsw    ", "%c ", "lmsw    ", "invlpg  ",},  // g
    {"%c ", "%c ", "psrlw   ", "%c ", "psraw   ", "%c ", "psllw   ", "%c ",},  // h
    {"%c ", "%c ", "psrld   ", "%c ", "psrad   ", "%c ", "pslld   ", "%c ",},  // i
    {"%c ", "%c ", "psrlq   ", "%c ", "%c ", "%c ", "psllq   ", "%c ",},  // j
    {"%c ", "%c ", "%c ", "%c ", "bt      ", "bts     ", "btr     ", "btc     ",},  // k
    {"%c ", "cmpxchg8b #Mq ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ",},  // l
    {"pop     ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ",},  // m
    {"mov     ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ", "%c ",},  // n
};

const char* const kGroupOperandTemplates[kGroupOperandCount][8] = {
    {", #Ib ", "", "", "", "", "", "", "",},  // h1
    {", #Iv ", "", "", "", "", "", "", "",},  // h2
    {"#Ev ", "#Ev ", "#Ev ", "far #Mp ", "#Ev ", "far #Mp ", "#Ev ", "",},  // h3
    {"#Ms ", "#Ms ", "#Ms ", "#Ms ", "#Ey ", "", "#Ew ", "#Mb ",},  // h4
};

const char* const kX87MemoryTemplates[8][8] = {
    {"fadd    #Md ", "fmul    #Md ", "fcom    #Md ", "fcomp   #Md ", "fsub    #Md ", "fsubr   #Md ", "fdiv    #Md ", "fdivr   #Md ",},  // D8
    {"fld     #Md ", "%c ", "fst     #Md ", "fstp    #Md ", "fldenv  #Ms ", "fldcw   #Mw ", "fnstenv #Ms ", "fnstcw  #Mw ",},  // D9
    {"fiadd   #Md ", "fimul   #Md ", "ficom   #Md ", "ficomp  #Md ", "fisub   #Md ", "fisubr  #Md ", "fidiv   #Md ", "fidivr  #Md ",},  // DA
    {"fild    #Md ", "%c ", "fist    #Md ", "fistp   #Md ", "%c ", "fld     #Mt ", "%c ", "fstp    #Mt ",},  // DB
    {"fadd    #Mq ", "fmul    #Mq ", "fcom    #Mq ", "fcomp   #Mq ", "fsub    #Mq ", "fsubr   #Mq ", "fdiv    #Mq ", "fdivr   #Mq ",},  // DC
    {"fld     #Mq ", "%c ", "fst     #Mq ", "fstp    #Mq ", "frstor  #Ms ", "%c ", "fnsave  #Ms ", "fnstsw  #Mw ",},  // DD
    {"fiadd   #Mw ", "fimul   #Mw ", "ficom   #Mw ", "ficomp  #Mw ", "fisub   #Mw ", "fisubr  #Mw ", "fidiv   #Mw ", "fidivr  #Mw ",},  // DE
    {"fild    #Mw ", "%c ", "fist    #Mw ", "fistp   #Mw ", "fbld    #Mt ", "fild    #Mq ", "fbstp   #Mt ", "fistp   #Mq ",},  // DF
};

const char* const kX87RegisterTemplates[8][64] = {
    {  // D8
        "fadd    st(0), st(0)", "fadd    st(0), st(1)", "fadd    st(0), st(2)", "fadd    st(0), st(3)",  // C0
        "fadd    st(0), st(4)", "fadd    st(0), st(5)", "fadd    st(0), st(6)", "fadd    st(0), st(7)",  // C4
        "fmul    st(0), st(0)", "fmul    st(0), st(1)", "fmul    st(0), st(2)", "fmul    st(0), st(3)",  // C8
        "fmul    st(0), st(4)", "fmul    st(0), st(5)", "fmul    st(0), st(6)", "fmul    st(0), st(7)",  // CC
        "fcom    st(0)", "fcom    st(1)", "fcom    st(2)", "fcom    st(3)",  // D0
        "fcom    st(4)", "fcom    st(5)", "fcom    st(6)", "fcom    st(7)",  // D4
        "fcomp   st(0)", "fcomp   st(1)", "fcomp   st(2)", "fcomp   st(3)",  // D8
        "fcomp   st(4)", "fcomp   st(5)", "fcomp   st(6)", "fcomp   st(7)",  // DC
        "fsub    st(0), st(0)", "fsub    st(0), st(1)", "fsub    st(0), st(2)", "fsub    st(0), st(3)",  // E0
        "fsub    st(0), st(4)", "fsub    st(0), st(5)", "fsub    st(0), st(6)", "fsub    st(0), st(7)",  // E4
        "fsubr   st(0), st(0)", "fsubr   st(0), st(1)", "fsubr   st(0), st(2)", "fsubr   st(0), st(3)",  // E8
        "fsubr   st(0), st(4)", "fsubr   st(0), st(5)", "fsubr   st(0), st(6)", "fsubr   st(0), st(7)",  // EC
        "fdiv    st(0), st(0)", "fdiv    st(0), st(1)", "fdiv    st(0), st(2)", "fdiv    st(0), st(3)",  // F0
        "fdiv    st(0), st(4)", "fdiv    st(0), st(5)", "fdiv    st(0), st(6)", "fdiv    st(0), st(7)",  // F4
        "fdivr   st(0), st(0)", "fdivr   st(0), st(1)", "fdivr   st(0), st(2)", "fdivr   st(0), st(3)",  // F8
        "fdivr   st(0), st(4)", "fdivr   st(0), st(5)", "fdivr   st(0), st(6)", "fdivr   st(0), st(7)",  // FC
    },
    {  // D9
        "fld     st(0)", "fld     st(1)", "fld     st(2)", "fld     st(3)",  // C0
        "fld     st(4)", "fld     st(5)", "fld     st(6)", "fld     st(7)",  // C4
        "fxch    st(0)", "fxch    st(1)", "fxch    st(2)", "fxch    st(3)",  // C8
        "fxch    st(4)", "fxch    st(5)", "fxch    st(6)", "fxch    st(7)",  // CC
        "fnop", "%c ", "%c ", "%c ",  // D0
        "%c ", "%c ", "%c ", "%c ",  // D4
        "%c ", "%c ", "%c ", "%c ",  // D8
        "%c ", "%c ", "%c ", "%c ",  // DC
        "fchs", "fabs", "%c ", "%c ",  // E0
        "ftst", "fxam", "%c ", "%c ",  // E4
        "fld1", "fldl2t", "fldl2e", "fldpi",  // E8
        "fldlg2", "fldln2", "fldz", "%c ",  // EC
        "f2xm1", "fyl2x", "fptan", "fpatan",  // F0
        "fxtract", "fprem1", "fdecstp", "fincstp",  // F4
        "fprem", "fyl2xp1", "fsqrt", "fsincos",  // F8
        "frndint", "fscale", "fsin", "fcos",  // FC
    },
    {  // DA
        "fcmovb  st(0), st(0)", "fcmovb  st(0), st(1)", "fcmovb  st(0), st(2)", "fcmovb  st(0), st(3)",  // C0
        "fcmovb  st(0), st(4)", "fcmovb  st(0), st(5)", "fcmovb  st(0), st(6)", "fcmovb  st(0), st(7)",  // C4
        "fcmove  st(0), st(0)", "fcmove  st(0), st(1)", "fcmove  st(0), st(2)", "fcmove  st(0), st(3)",  // C8
        "fcmove  st(0), st(4)", "fcmove  st(0), st(5)", "fcmove  st(0), st(6)", "fcmove  st(0), st(7)",  // CC
        "fcmovbe st(0), st(0)", "fcmovbe st(0), st(1)", "fcmovbe st(0), st(2)", "fcmovbe st(0), st(3)",  // D0
        "fcmovbe st(0), st(4)", "fcmovbe st(0), st(5)", "fcmovbe st(0), st(6)", "fcmovbe st(0), st(7)",  // D4
        "fcmovu  st(0), st(0)", "fcmovu  st(0), st(1)", "fcmovu  st(0), st(2)", "fcmovu  st(0), st(3)",  // D8
        "fcmovu  st(0), st(4)", "fcmovu  st(0), st(5)", "fcmovu  st(0), st(6)", "fcmovu  st(0), st(7)",  // DC
        "%c ", "%c ", "%c ", "%c ",  // E0
        "%c ", "%c ", "%c ", "%c ",  // E4
        "%c ", "fucompp", "%c ", "%c ",  // E8
        "%c ", "%c ", "%c ", "%c ",  // EC
        "%c ", "%c ", "%c ", "%c ",  // F0
        "%c ", "%c ", "%c ", "%c ",  // F4
        "%c ", "%c ", "%c ", "%c ",  // F8
        "%c ", "%c ", "%c ", "%c ",  // FC
    },
    {  // DB
        "fcmovnb st(0), st(0)", "fcmovnb st(0), st(1)", "fcmovnb st(0), st(2)", "fcmovnb st(0), st(3)",  // C0
        "fcmovnb st(0), st(4)", "fcmovnb st(0), st(5)", "fcmovnb st(0), st(6)", "fcmovnb st(0), st(7)",  // C4
        "fcmovne st(0), st(0)", "fcmovne st(0), st(1)", "fcmovne st(0), st(2)", "fcmovne st(0), st(3)",  // C8
        "fcmovne st(0), st(4)", "fcmovne st(0), st(5)", "fcmovne st(0), st(6)", "fcmovne st(0), st(7)",  // CC
        "fcmovnbe st(0), st(0)", "fcmovnbe st(0), st(1)", "fcmovnbe st(0), st(2)", "fcmovnbe st(0), st(3)",  // D0
        "fcmovnbe st(0), st(4)", "fcmovnbe st(0), st(5)", "fcmovnbe st(0), st(6)", "fcmovnbe st(0), st(7)",  // D4
        "fcmovnu st(0), st(0)", "fcmovnu st(0), st(1)", "fcmovnu st(0), st(2)", "fcmovnu st(0), st(3)",  // D8
        "fcmovnu st(0), st(4)", "fcmovnu st(0), st(5)", "fcmovnu st(0), st(6)", "fcmovnu st(0), st(7)",  // DC
        "%c ", "%c ", "fnclex", "fninit",  // E0
        "%c ", "%c ", "%c ", "%c ",  // E4
        "fucomi  st(0), st(0)", "fucomi  st(0), st(1)", "fucomi  st(0), st(2)", "fucomi  st(0), st(3)",  // E8
        "fucomi  st(0), st(4)", "fucomi  st(0), st(5)", "fucomi  st(0), st(6)", "fucomi  st(0), st(7)",  // EC
        "fcomi   st(0), st(0)", "fcomi   st(0), st(1)", "fcomi   st(0), st(2)", "fcomi   st(0), st(3)",  // F0
        "fcomi   st(0), st(4)", "fcomi   st(0), st(5)", "fcomi   st(0), st(6)", "fcomi   st(0), st(7)",  // F4
        "%c ", "%c ", "%c ", "%c ",  // F8
        "%c ", "%c ", "%c ", "%c ",  // FC
    },
    {  // DC
        "fadd    st(0), st(0)", "fadd    st(1), st(0)", "fadd    st(2), st(0)", "fadd    st(3), st(0)",  // C0
        "fadd    st(4), st(0)", "fadd    st(5), st(0)", "fadd    st(6), st(0)", "fadd    st(7), st(0)",  // C4
        "fmul    st(0), st(0)", "fmul    st(1), st(0)", "fmul    st(2), st(0)", "fmul    st(3), st(0)",  // C8
        "fmul    st(4), st(0)", "fmul    st(5), st(0)", "fmul    st(6), st(0)", "fmul    st(7), st(0)",  // CC
        "%c ", "%c ", "%c ", "%c ",  // D0
        "%c ", "%c ", "%c ", "%c ",  // D4
        "%c ", "%c ", "%c ", "%c ",  // D8
        "%c ", "%c ", "%c ", "%c ",  // DC
        "fsubr   st(0), st(0)", "fsubr   st(1), st(0)", "fsubr   st(2), st(0)", "fsubr   st(3), st(0)",  // E0
        "fsubr   st(4), st(0)", "fsubr   st(5), st(0)", "fsubr   st(6), st(0)", "fsubr   st(7), st(0)",  // E4
        "fsub    st(0), st(0)", "fsub    st(1), st(0)", "fsub    st(2), st(0)", "fsub    st(3), st(0)",  // E8
        "fsub    st(4), st(0)", "fsub    st(5), st(0)", "fsub    st(6), st(0)", "fsub    st(7), st(0)",  // EC
        "fdivr   st(0), st(0)", "fdivr   st(1), st(0)", "fdivr   st(2), st(0)", "fdivr   st(3), st(0)",  // F0
        "fdivr   st(4), st(0)", "fdivr   st(5), st(0)", "fdivr   st(6), st(0)", "fdivr   st(7), st(0)",  // F4
        "fdiv    st(0), st(0)", "fdiv    st(1), st(0)", "fdiv    st(2), st(0)", "fdiv    st(3), st(0)",  // F8
        "fdiv    st(4), st(0)", "fdiv    st(5), st(0)", "fdiv    st(6), st(0)", "fdiv    st(7), st(0)",  // FC
    },
    {  // DD
        "ffree   st(0)", "ffree   st(1)", "ffree   st(2)", "ffree   st(3)",  // C0
        "ffree   st(4)", "ffree   st(5)", "ffree   st(6)", "ffree   st(7)",  // C4
        "%c ", "%c ", "%c ", "%c ",  // C8
        "%c ", "%c ", "%c ", "%c ",  // CC
        "fst     st(0)", "fst     st(1)", "fst     st(2)", "fst     st(3)",  // D0
        "fst     st(4)", "fst     st(5)", "fst     st(6)", "fst     st(7)",  // D4
        "fstp    st(0)", "fstp    st(1)", "fstp    st(2)", "fstp    st(3)",  // D8
        "fstp    st(4)", "fstp    st(5)", "fstp    st(6)", "fstp    st(7)",  // DC
        "fucom   st(0)", "fucom   st(1)", "fucom   st(2)", "fucom   st(3)",  // E0
        "fucom   st(4)", "fucom   st(5)", "fucom   st(6)", "fucom   st(7)",  // E4
        "fucomp  st(0)", "fucomp  st(1)", "fucomp  st(2)", "fucomp  st(3)",  // E8
        "fucomp  st(4)", "fucomp  st(5)", "fucomp  st(6)", "fucomp  st(7)",  // EC
        "%c ", "%c ", "%c ", "%c ",  // F0
        "%c ", "%c ", "%c ", "%c ",  // F4
        "%c ", "%c ", "%c ", "%c ",  // F8
        "%c ", "%c ", "%c ", "%c ",  // FC
    },
    {  // DE
        "faddp   st(0), st(0)", "faddp   st(1), st(0)", "faddp   st(2), st(0)", "faddp   st(3), st(0)",  // C0
        "faddp   st(4), st(0)", "faddp   st(5), st(0)", "faddp   st(6), st(0)", "faddp   st(7), st(0)",  // C4
        "fmulp   st(0), st(0)", "fmulp   st(1), st(0)", "fmulp   st(2), st(0)", "fmulp   st(3), st(0)",  // C8
        "fmulp   st(4), st(0)", "fmulp   st(5), st(0)", "fmulp   st(6), st(0)", "fmulp   st(7), st(0)",  // CC
        "%c ", "%c ", "%c ", "%c ",  // D0
        "%c ", "%c ", "%c ", "%c ",  // D4
        "%c ", "fcompp", "%c ", "%c ",  // D8
        "%c ", "%c ", "%c ", "%c ",  // DC
        "fsubrp  st(0), st(0)", "fsubrp  st(1), st(0)", "fsubrp  st(2), st(0)", "fsubrp  st(3), st(0)",  // E0
        "fsubrp  st(4), st(0)", "fsubrp  st(5), st(0)", "fsubrp  st(6), st(0)", "fsubrp  st(7), st(0)",  // E4
        "fsubp   st(0), st(0)", "fsubp   st(1), st(0)", "fsubp   st(2), st(0)", "fsubp   st(3), st(0)",  // E8
        "fsubp   st(4), st(0)", "fsubp   st(5), st(0)", "fsubp   st(6), st(0)", "fsubp   st(7), st(0)",  // EC
        "fdivrp  st(0), st(0)", "fdivrp  st(1), st(0)", "fdivrp  st(2), st(0)", "fdivrp  st(3), st(0)",  // F0
        "fdivrp  st(4), st(0)", "fdivrp  st(5), st(0)", "fdivrp  st(6), st(0)", "fdivrp  st(7), st(0)",  // F4
        "fdivp   st(0), st(0)", "fdivp   st(1), st(0)", "fdivp   st(2), st(0)", "fdivp   st(3), st(0)",  // F8
        "fdivp   st(4), st(0)", "fdivp   st(5), st(0)", "fdivp   st(6), st(0)", "fdivp   st(7), st(0)",  // FC
    },
    {  // DF
        "%c ", "%c ", "%c ", "%c ",  // C0
        "%c ", "%c ", "%c ", "%c ",  // C4
        "%c ", "%c ", "%c ", "%c ",  // C8
        "%c ", "%c ", "%c ", "%c ",  // CC
        "%c ", "%c ", "%c ", "%c ",  // D0
        "%c ", "%c ", "%c ", "%c ",  // D4
        "%c ", "%c ", "%c ", "%c ",  // D8
        "%c ", "%c ", "%c ", "%c ",  // DC
        "fnstsw  ax", "%c ", "%c ", "%c ",  // E0
        "%c ", "%c ", "%c ", "%c ",  // E4
        "fucomip st(0), st(0)", "fucomip st(0), st(1)", "fucomip st(0), st(2)", "fucomip st(0), st(3)",  // E8
        "fucomip st(0), st(4)", "fucomip st(0), st(5)", "fucomip st(0), st(6)", "fucomip st(0), st(7)",  // EC
        "fcomip  st(0), st(0)", "fcomip  st(0), st(1)", "fcomip  st(0), st(2)", "fcomip  st(0), st(3)",  // F0
        "fcomip  st(0), st(4)", "fcomip  st(0), st(5)", "fcomip  st(0), st(6)", "fcomip  st(0), st(7)",  // F4
        "%c ", "%c ", "%c ", "%c ",  // F8
        "%c ", "%c ", "%c ", "%c ",  // FC
    },
};

}  // namespace disasm_tables
