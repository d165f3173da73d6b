// A program that does nothing; it exists to carry a version note.
int main()
{
    return 0;
}
