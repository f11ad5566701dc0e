/* A qemu-user TCG plug-in that counts the guest instructions a whole run executes, for
 * bench/instructions_per_frame_qemu.sh. Built with the host's C compiler as a shared object:
 *
 *   qemu-aarch64 -L /usr/aarch64-linux-gnu -plugin ./qemu_instruction_counter.so,out=COUNT prog
 *
 * writes the count (decimal) to COUNT at exit; without out= it goes to QEMU's log (-d plugin).
 *
 * Each translated block adds its length to one counter every time it runs, with an inline add
 * in the translated code (no call per block). A block left early by a fault would be counted
 * whole; the program measured faults nowhere. One guest thread only: the add is not atomic.
 *
 * Debian's qemu-user (7.2, plug-in API version 1) ships no header, so the few functions used are
 * declared here as QEMU's public plug-in header declares them.
 */
#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t; /* read by nothing here */
struct qemu_plugin_tb;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
void qemu_plugin_outs(const char *string);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

static uint64_t executed_instructions;
static const char *count_path;

static void count_block(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed_instructions,
                                             qemu_plugin_tb_n_insns(tb));
}

static void report_count(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    char line[64];
    snprintf(line, sizeof line, "%" PRIu64 "\n", executed_instructions);
    if (count_path == NULL) {
        qemu_plugin_outs(line);
        return;
    }
    FILE *out = fopen(count_path, "w");
    if (out == NULL) {
        fprintf(stderr, "qemu_instruction_counter: cannot write %s\n", count_path);
        return;
    }
    fputs(line, out);
    fclose(out);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t *info, int argc,
                                                               char **argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) == 0) {
            count_path = argv[i] + 4;
        } else {
            fprintf(stderr, "qemu_instruction_counter: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, count_block);
    qemu_plugin_register_atexit_cb(id, report_count, NULL);
    return 0;
}
