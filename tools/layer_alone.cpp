// A layer linked whole with only the layers below it: a call upward or
// across leaves a symbol undefined and fails this link.
int main()
{
	return 0;
}
