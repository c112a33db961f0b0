/* The floor of starting a program at all, linked static as the reader is:
 * glibc's start-up and nothing else. */
int main(void) {
    return 0;
}
