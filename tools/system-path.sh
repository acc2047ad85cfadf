# Sourced by the set-up and by every script that runs Windows programs or tests: Debian
# keeps programs such as dnsmasq, apache2 and ldconfig in /usr/sbin, which an
# ordinary user's PATH (/usr/local/bin:/usr/bin:/bin) leaves out, and so does root's
# after `su -c`. Debian's program folders that PATH lacks are added after the user's own.
for quillory_folder in /usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin; do
  case ":$PATH:" in
    *":$quillory_folder:"*) ;;
    *) PATH="$PATH:$quillory_folder" ;;
  esac
done
unset quillory_folder
export PATH
